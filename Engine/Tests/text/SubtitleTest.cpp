// Subtitles: ids, the callbacks at the edges of a line's contribution, open
// sequences, hidden lines, skipping, second displays, the display agent, and
// the subtitle's life with its controller (killed or destroyed mid-line, also
// from inside its own callbacks).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "animation/playback/PlaybackController.h"
#include "dialog/legacy/DialogInstance.h"
#include "dialog/legacy/DialogManager.h"
#include "dialog/legacy/DialogResource.h"
#include "render/scene/RenderObject_Text.h"
#include "scene/Node.h"
#include "scene/SceneTestSupport.h"
#include "scene/SceneTextHooks.h"
#include "script/ScriptManager.h"
#include "text/language/LanguageDB.h"
#include "text/language/LanguageResource.h"
#include "text/render/RenderObject_Text2.h"
#include "text/subtitles/Subtitle.h"
#include "text/subtitles/SubtitleHooks.h"

namespace subtest {

using PC = PlaybackController;

// The callbacks are plain functions without captures, so what they record goes to globals. Entries
// read like "create 3" and keep the order of the calls, which lets a test compare a whole sequence
// at once.
std::vector<std::string> gEvents;
std::function<void(int32_t)> gOnCreate;  // runs inside the create callback when set
std::function<void(int32_t)> gOnDestroy;

void Record(const char* kind, int32_t id) { gEvents.push_back(std::string(kind) + " " + std::to_string(id)); }
// The event is recorded before the hook runs, because the hook may kill the controller and so
// trigger the destroy callback from inside this call. The log then still shows create before
// destroy.
void OnCreate(int32_t id) {
  Record("create", id);
  if (gOnCreate) gOnCreate(id);
}
void OnDestroy(int32_t id) {
  Record("destroy", id);
  if (gOnDestroy) gOnDestroy(id);
}
void OnBegin(int32_t id) { Record("begin", id); }
void OnEnd(int32_t id) { Record("end", id); }

using IdCallback = FunctionImpl<void (*)(int32_t)>;

// Builds the expected entry and must keep the same format as Record, or no comparison would match.
std::string Ev(const char* kind, int32_t id) { return std::string(kind) + " " + std::to_string(id); }

// Subtitles come in two kinds here: those in mOwned, which the test destroys itself, and those
// made by Attached, which are destroyed with their controller. The four recording callbacks are
// registered for every test, so gEvents shows what each Update, Kill or EndDisplay caused.
class SubtitleTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    InstallSubtitleHooks();
    // The log, the hooks and the open sequences outlive a single test, so each one starts by
    // emptying them.
    gEvents.clear();
    gOnCreate = nullptr;
    gOnDestroy = nullptr;
    Subtitle::ClearOpenSequences();
    Subtitle::GetCreateCallbacks().AddCallback(new IdCallback(&OnCreate));
    Subtitle::GetDestroyCallbacks().AddCallback(new IdCallback(&OnDestroy));
    Subtitle::GetBeginSequenceCallbacks().AddCallback(new IdCallback(&OnBegin));
    Subtitle::GetEndSequenceCallbacks().AddCallback(new IdCallback(&OnEnd));
  }
  // The hooks are dropped first: they may capture locals of the finished test, and destroying
  // subtitles below can still run the destroy callback. Owned subtitles go before the controllers,
  // and the lists are checked only after DeleteReleased, when attached subtitles are gone too.
  void TearDown() override {
    gOnCreate = nullptr;
    gOnDestroy = nullptr;
    mOwned.clear();
    Subtitle::ClearAllCallbacks();
    Subtitle::ClearOpenSequences();
    PC::KillAll();
    ClearSubtitleHooks();
    SceneFixture::TearDown();
    PC::DeleteReleased();
    EXPECT_EQ(PC::GetList().GetCount(), 0);
    EXPECT_EQ(Subtitle::sList.GetCount(), 0) << "a subtitle outlived its controller";
  }

  // A line of the langres family in the cache (the test owns it, as a
  // database would).
  Handle<LanguageResource> Line(const char* text, uint32_t flags = 0) {
    // The cache keeps this element's address, and a deque does not move its elements when it grows
    // at the end.
    LanguageResource& line = mLines.emplace_back();
    const int32_t id = static_cast<int32_t>(mLines.size());
    line.SetId(id);
    line.mText = text;
    line.mPrefix = "GUIDE";
    line.mFlags = Flags(flags);
    return Handle<LanguageResource>(
        Cache().AddObject(ResourceAddress(Symbol(String::Format("%d.langres", id))), &line,
                          GetTypeDescription<LanguageResource>()));
  }
  static Ptr<PC> Controller(float length = 4.0f) {
    Ptr<PC> c(new PC());
    c->SetLength(length);
    return c;
  }
  // A subtitle the test owns (as timed text does).
  Subtitle& Owned(uint32_t flags = 0, const char* sequence = "") {
    mOwned.push_back(std::make_unique<Subtitle>());
    // Flags and sequence name are set before the subtitle is displayed or updated, since Update
    // acts on them when the line starts and stops.
    mOwned.back()->mFlags = flags;
    mOwned.back()->mSequenceName = sequence;
    return *mOwned.back();
  }
  // A subtitle made as a chore line makes it: attached to its controller.
  static Subtitle* Attached(const Ptr<PC>& controller, const Handle<LanguageResource>& line) {
    // After AddObjData the controller owns the subtitle. The caller gets a plain pointer that is
    // valid only until the controller is deleted, so tests keep the id to look it up afterwards.
    auto* subtitle = new Subtitle();
    subtitle->DisplayLanguageResource(controller, line);
    controller->AddObjData<Subtitle>(subtitle, Symbol(String::Format("anon%p", static_cast<void*>(subtitle))));
    return subtitle;
  }
  // Builds a callback for the same object and method and asks the list for an equal one. It
  // depends on OnControllerEnded being the method that a display registers.
  static bool FinishedListHolds(PC& c, Subtitle& s) {
    return c.mFinishedCallbacks.Contains(
        MethodOptimizedImpl<Subtitle, void (*)(PC*)>(&s, &Subtitle::OnControllerEnded));
  }

  std::deque<LanguageResource> mLines;
  std::vector<std::unique_ptr<Subtitle>> mOwned;
};

TEST_F(SubtitleTest, IdsStartAtOneWrapAfterTheLargestAndSkipLiveOnes) {
  // The counter is static and keeps running across tests, so it is set here to make the ids
  // predictable.
  Subtitle::sNextID = 1;
  Subtitle& first = Owned();
  Subtitle& second = Owned();
  EXPECT_EQ(first.mSubtitleID, 1);
  EXPECT_EQ(second.mSubtitleID, 2);
  EXPECT_EQ(first.mDlgInstanceID, -1);

  // The last id goes to the first subtitle, and the counter wraps to 1. Ids 1 and 2 are still in
  // use, so the next subtitle gets 3 and the counter stands at 4, which the copy below then takes.
  Subtitle::sNextID = INT32_MAX;
  Subtitle& last = Owned();
  Subtitle& wrapped = Owned();  // 1 and 2 are live
  EXPECT_EQ(last.mSubtitleID, INT32_MAX);
  EXPECT_EQ(wrapped.mSubtitleID, 3);
  EXPECT_EQ(Subtitle::sNextID, 4);
  EXPECT_EQ(Subtitle::FindByID(3), &wrapped);

  // A copy is a subtitle of its own: a fresh id, its own place in the list.
  wrapped.mSequenceName = "intro";
  auto copy = std::make_unique<Subtitle>(wrapped);
  EXPECT_EQ(copy->mSubtitleID, 4);
  EXPECT_EQ(copy->mSequenceName, "intro");
  mOwned.pop_back();  // the original goes; the copy stays findable
  EXPECT_EQ(Subtitle::FindByID(3), nullptr);
  EXPECT_EQ(Subtitle::FindByID(4), copy.get());
  EXPECT_EQ(Subtitle::sList.GetTail(), copy.get());
  copy.reset();
  EXPECT_EQ(Subtitle::FindByID(4), nullptr);
}

TEST_F(SubtitleTest, CreateCallbacksRunAtTheNextUpdateAndDestroyWhenTheLineStops) {
  Ptr<PC> c = Controller();
  Subtitle& s = Owned();
  s.DisplayLanguageResource(c, Line("Hello there."));
  EXPECT_TRUE(gEvents.empty()) << "nothing at display time";
  EXPECT_TRUE(FinishedListHolds(*c, s));
  s.Update();
  EXPECT_EQ(gEvents, (std::vector<std::string>{Ev("create", s.mSubtitleID)}));
  s.Update();
  EXPECT_EQ(gEvents.size(), 1u) << "only edges call";
  // Update compares the contribution with the one it saw last. Going from 1 to 0 is the edge that
  // runs the destroy callback, just as the first Update with a contribution ran create.
  c->SetContribution(0.0f);
  s.Update();
  EXPECT_EQ(gEvents.back(), Ev("destroy", s.mSubtitleID));
  EXPECT_EQ(s.mLastContribution, 0.0f);

  // The controller's end ends the display: the callback leaves its list.
  c->SetContribution(1.0f);
  // Shows the line again so that there is something to end. The Kill below then runs the destroy
  // callback at once, without another Update.
  s.Update();
  gEvents.clear();
  c->Kill();
  EXPECT_EQ(gEvents, (std::vector<std::string>{Ev("destroy", s.mSubtitleID)}));
  EXPECT_FALSE(s.GetController());
  EXPECT_FALSE(FinishedListHolds(*c, s));
}

TEST_F(SubtitleTest, ACommentOnlyLineCallsNothingButStillOpensAndClosesItsSequence) {
  Ptr<PC> c = Controller();
  // Without its bracketed part the text is empty, so create and destroy are not called. The
  // sequence callbacks do not depend on the text, and a sequence may well start or end on such a
  // line.
  Subtitle& s = Owned(Subtitle::eSubtitleFlag_BeginsSequence | Subtitle::eSubtitleFlag_EndsSequence, "talk");
  s.DisplayLanguageResource(c, Line("[sighs]"));
  EXPECT_FALSE(s.HasDisplayText());
  s.Update();
  EXPECT_EQ(gEvents, (std::vector<std::string>{Ev("begin", s.mSubtitleID)}));
  c->SetContribution(0.0f);
  s.Update();
  EXPECT_EQ(gEvents, (std::vector<std::string>{Ev("begin", s.mSubtitleID), Ev("end", s.mSubtitleID)}));

  // Having no text and being hidden are separate answers: a subtitle without a line has nothing to
  // show but is not hidden.
  Subtitle& empty = Owned();  // no line at all
  empty.DisplayLanguageResource(c, Handle<LanguageResource>());
  EXPECT_FALSE(empty.HasDisplayText());
  EXPECT_FALSE(empty.IsHidden());
}

// A lang line's text and prefix come from the loaded databases by its id,
// not from the object its handle holds.
TEST_F(SubtitleTest, ALangLinesTextComesFromTheLoadedDatabases) {
  const uint32_t id = ((1u << 9 | 4u) << 12) | 1u;
  LanguageRes own;
  own.mID = id;
  own.mLocalData.AddDefault()->mText = "Stale.";
  const Handle<LanguageRes> handle(
      Cache().AddObject(ResourceAddress(Symbol("hello.lang")), &own, GetTypeDescription<LanguageRes>()));
  Ptr<PC> c = Controller();
  Subtitle& s = Owned();
  s.DisplayLanguageRes(c, handle);
  EXPECT_EQ(s.GetLineText(), "") << "no database holds the line";
  EXPECT_FALSE(s.HasDisplayText());
  s.Update();
  EXPECT_TRUE(gEvents.empty());

  auto database = std::make_unique<LanguageDB>();
  database->miUniqueID = 4;
  database->mProjectID = 1;
  LanguageRes& line = database->mLanguageResources[id];
  line.mID = id;
  LanguageResLocal* local = line.mLocalData.AddDefault();
  local->mText = "[laughs] Fresh.";
  local->mPrefix = "GUIDE";
  // Linking makes the database visible to the lookup. The subtitle is not displayed again, so the
  // new text shows that it is looked up on each request and not stored at display time.
  database->Link();
  EXPECT_EQ(s.GetLineText(), "[laughs] Fresh.");
  EXPECT_EQ(s.GetLinePrefix(), "GUIDE");
  EXPECT_TRUE(s.HasDisplayText());
  // A lang line leaves the langres handle empty; the two kinds are held apart.
  EXPECT_FALSE(s.GetLanguageResourceHandle().GetHandleObjectInfo());
  // The line and the database are locals of this test, so the subtitle must go before they do.
  mOwned.clear();
}

TEST_F(SubtitleTest, OverlappingSequencesBeginOnceAndEndOnce) {
  Ptr<PC> a = Controller();
  Ptr<PC> b = Controller();
  // Begin is called only when no sequence was open, and end only when the last open one closes.
  // The second line starts while "chore one" is open, so it gets create without begin. The first
  // line stops while "chore two" is open, so it gets destroy without end. The end call therefore
  // carries the second id.
  const uint32_t both = Subtitle::eSubtitleFlag_BeginsSequence | Subtitle::eSubtitleFlag_EndsSequence;
  Subtitle& first = Owned(both, "chore one");
  Subtitle& second = Owned(both, "chore two");
  first.DisplayLanguageResource(a, Line("One."));
  second.DisplayLanguageResource(b, Line("Two."));
  // At contribution 0 the second line's first Update does nothing, so its start falls after the
  // first line's.
  b->SetContribution(0.0f);
  first.Update();
  second.Update();
  b->SetContribution(1.0f);
  second.Update();
  a->SetContribution(0.0f);
  first.Update();
  b->SetContribution(0.0f);
  second.Update();
  const int32_t one = first.mSubtitleID;
  const int32_t two = second.mSubtitleID;
  EXPECT_EQ(gEvents, (std::vector<std::string>{Ev("begin", one), Ev("create", one), Ev("create", two),
                                               Ev("destroy", one), Ev("destroy", two), Ev("end", two)}));
  EXPECT_TRUE(Subtitle::sOpenSequences.empty());
}

TEST_F(SubtitleTest, AHiddenBeginLineOpensNothingAndItsEndLineClosesNothing) {
  Ptr<PC> c = Controller();
  Subtitle& begin = Owned(Subtitle::eSubtitleFlag_BeginsSequence, "scene");
  Subtitle& end = Owned(Subtitle::eSubtitleFlag_EndsSequence, "scene");
  // The hidden line is skipped entirely, so "scene" is not opened. The end line still gets its
  // create and destroy calls, but with no open sequence to close there is no end call.
  begin.DisplayLanguageResource(c, Line("Hidden.", LanguageResource::eFlag_HideSubtitles));
  end.DisplayLanguageResource(c, Line("Shown."));
  EXPECT_TRUE(begin.IsHidden());
  begin.Update();
  EXPECT_TRUE(Subtitle::sOpenSequences.empty());
  end.Update();
  c->SetContribution(0.0f);
  begin.Update();
  end.Update();
  EXPECT_EQ(gEvents, (std::vector<std::string>{Ev("create", end.mSubtitleID), Ev("destroy", end.mSubtitleID)}));
}

TEST_F(SubtitleTest, SilentLinesAreHiddenUnlessTheirRootIsTextDriven) {
  struct Case {
    const char* mpName;
    uint32_t mLineFlags;
    bool mbRootTextDriven;
    bool mbHidden;
  };
  const Case cases[] = {
      {"plain", 0, false, false},
      {"silent", LanguageResource::eFlag_IsSilent, false, true},
      {"silent under timed text", LanguageResource::eFlag_IsSilent, true, false},
      {"hidden under timed text", LanguageResource::eFlag_HideSubtitles, true, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.mpName);
    gEvents.clear();
    Ptr<PC> root = Controller(10.0f);
    Ptr<PC> line = Controller();
    line->SetParent(root);
    // The flag is set on the parent and not on the line's own controller, so the subtitle has to
    // look at the root. It lifts only the silent rule; a line flagged to hide its subtitles stays
    // hidden.
    root->SetFlag(PC::eTextDriven, test.mbRootTextDriven);
    Subtitle& s = Owned();
    s.DisplayLanguageResource(line, Line("Words.", test.mLineFlags));
    EXPECT_EQ(s.IsHidden(), test.mbHidden);
    s.Update();
    EXPECT_EQ(gEvents.size(), test.mbHidden ? 0u : 1u);
    s.EndDisplay();
  }
  // The line is assigned directly, without a display, so there is no controller and no root that
  // could lift the silent rule.
  Subtitle unbound;  // without a controller silent lines are hidden
  unbound.mhLanguageResource = Line("Quiet.", LanguageResource::eFlag_IsSilent);
  EXPECT_TRUE(unbound.IsHidden());
}

TEST_F(SubtitleTest, ALegacyInstanceThatDoesNotSpeakHidesItsLines) {
  auto* instance = new DialogInstance(Handle<DialogResource>(), nullptr);
  instance->mInstanceID.mID = 12;
  // The subtitle knows only the number 12 and finds the instance through this map, so the
  // SetSpoken call below takes effect without a new display.
  DialogManager::mInstances[12] = instance;
  Ptr<PC> c = Controller();
  c->AddObjData<DialogInstance::InstanceID>(new DialogInstance::InstanceID{12}, Symbol("dialog_instance"));
  Subtitle& s = Owned();
  s.DisplayLanguageResource(c, Line("Spoken?"));
  EXPECT_EQ(s.mDlgInstanceID, 12);
  EXPECT_FALSE(s.IsHidden());
  instance->SetSpoken(false);
  EXPECT_TRUE(s.IsHidden());
  // Being active depends on the contribution and not on being hidden, so the hidden line is still
  // found until its contribution drops to 0.
  EXPECT_EQ(Subtitle::FindActiveByDlgInstanceID(12), &s);
  c->SetContribution(0.0f);
  EXPECT_EQ(Subtitle::FindActiveByDlgInstanceID(12), nullptr) << "not showing";
  // Once the instance is gone, the number the subtitle holds matches nothing, and a missing
  // instance does not hide the line.
  DialogManager::Clear();  // the instance is deleted
  EXPECT_FALSE(s.IsHidden());
}

TEST_F(SubtitleTest, SkippingMovesTheRootByTheLinesRemainingTimeAndMarksBoth) {
  Ptr<PC> root = Controller(20.0f);
  Ptr<PC> line = Controller(4.0f);
  line->SetParent(root);
  root->SetTime(3.0f);
  line->SetTime(1.0f);
  Subtitle& s = Owned();
  // A skip may be asked for before there is a controller. The mark then has to survive Update, or
  // the request would be lost.
  s.AdvanceToEnd();
  s.Update();
  EXPECT_TRUE(s.mbAdvanceToEnd) << "kept until a controller is bound";
  s.DisplayLanguageResource(line, Line("Skip me."));
  // Read just before the Update that skips, because the expected move is what the line still has
  // to play. At time 1 of 4 that is 3, which takes the root from 3 to 6.
  const float lineTime = line->mTime;
  s.Update();
  EXPECT_FALSE(s.mbAdvanceToEnd);
  EXPECT_FLOAT_EQ(root->mTime, 3.0f + (4.0f - lineTime));
  // The root and the line get different flags, and the last check makes sure that the root's flag
  // is not set on the line as well.
  EXPECT_TRUE(root->HasFlag(0x100000));
  EXPECT_TRUE(line->HasFlag(0x2000000));
  EXPECT_FALSE(line->HasFlag(0x100000));
}

TEST_F(SubtitleTest, TheShortestShowingLineIsSkippedEarlierWinningTies) {
  struct Entry {
    float mLength, mTime, mContribution;
  };
  // What counts is the time left, not the length. In the first case 4, 2 and 0.5 are left, but the
  // last line has contribution 0, so index 1 wins. In the tie both have 2 left (4 - 2 and 2 - 0),
  // and the earlier line wins although it is longer.
  const struct {
    const char* mpName;
    std::vector<Entry> mEntries;
    int mExpected;  // index of the skipped line; -1 none
  } cases[] = {
      {"shortest showing", {{5, 1, 1}, {3, 1, 1}, {1, 0.5f, 0}}, 1},
      {"tie", {{4, 2, 1}, {2, 0, 1}}, 0},
      {"none showing", {{4, 2, 0}}, -1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.mpName);
    std::vector<Ptr<PC>> controllers;
    std::vector<Subtitle*> subtitles;
    for (const Entry& e : test.mEntries) {
      Ptr<PC> c = Controller(e.mLength);
      c->SetTime(e.mTime);
      c->SetContribution(e.mContribution);
      controllers.push_back(c);
      subtitles.push_back(&Owned());
      subtitles.back()->DisplayLanguageResource(c, Line("Line."));
    }
    Subtitle::AdvanceShortestActive();
    for (size_t i = 0; i < subtitles.size(); ++i) {
      EXPECT_EQ(subtitles[i]->mbAdvanceToEnd, static_cast<int>(i) == test.mExpected) << i;
    }
    // Lines left over from this case would still be showing and would compete in the next one.
    mOwned.clear();
  }
}

TEST_F(SubtitleTest, ASecondDisplayRunsTheDestroyCallbacksOfTheFirstBeforeBinding) {
  Ptr<PC> first = Controller();
  Ptr<PC> second = Controller();
  Subtitle& s = Owned();
  const Handle<LanguageResource> line = Line("Again.");
  s.DisplayLanguageResource(first, line);
  s.Update();
  gEvents.clear();
  // The old display is ended inside this call, without an Update. The finished callback moves from
  // the first controller to the second, so the end of the first can no longer end the new display.
  s.DisplayLanguageResource(second, line);
  EXPECT_EQ(gEvents, (std::vector<std::string>{Ev("destroy", s.mSubtitleID)}));
  EXPECT_FALSE(FinishedListHolds(*first, s));
  EXPECT_TRUE(FinishedListHolds(*second, s));
  EXPECT_EQ(s.GetController().get(), second.get());
  s.Update();
  EXPECT_EQ(gEvents.back(), Ev("create", s.mSubtitleID)) << "shows again on the new controller";
}

TEST_F(SubtitleTest, TheDisplayAgentsTextObjectFollowsTheLine) {
  Ptr<Agent> agent = MakeAgent("narrator");
  Ptr<Agent> other = MakeAgent("bystander");
  auto* text = new RenderObject_Text(&mScene);
  ASSERT_TRUE(agent->GetNode()->AddObjData<RenderObject_Text>(text, Symbol()));
  Ptr<PC> c = Controller();
  Subtitle& s = Owned();
  s.DisplayLanguageResource(c, Line("Shown by the narrator."));
  s.BindDisplayAgent(agent);
  EXPECT_EQ(text->mpPlaybackController.get(), c.get());
  EXPECT_EQ(c->GetScene(), &mScene) << "the controller takes the agent's scene";
  // Cleared by hand so that a repeated bind would be noticed: were the agent bound again, the
  // controller would be back on the text object.
  text->SetPlaybackController(nullptr);
  s.BindDisplayAgent(agent);
  EXPECT_EQ(text->mpPlaybackController.get(), nullptr) << "the same agent again changes nothing";
  // Storing an agent without a text object matters for the next step: the narrator is now a
  // different agent again, so binding it is carried out and not skipped.
  s.BindDisplayAgent(other);  // no text object: stored all the same
  EXPECT_EQ(s.GetDisplayAgent(), other.get());
  s.BindDisplayAgent(agent);
  EXPECT_EQ(text->mpPlaybackController.get(), c.get());
  s.EndDisplay();
  EXPECT_EQ(text->mpPlaybackController.get(), nullptr);
  EXPECT_EQ(s.GetDisplayAgent(), nullptr);
}

TEST_F(SubtitleTest, AText2AgentShowsTheLineWhenItHasNoOlderTextObject) {
  Ptr<Agent> agent = MakeAgent("sign");
  auto* text = new RenderObject_Text2(&mScene);
  ASSERT_TRUE(agent->GetNode()->AddObjData<RenderObject_Text2>(text, Symbol()));
  Ptr<PC> c = Controller();
  Subtitle& s = Owned();
  s.DisplayLanguageResource(c, Line("Shown on the sign."));
  s.BindDisplayAgent(agent);
  EXPECT_EQ(text->GetPlaybackController().get(), c.get());
  s.EndDisplay();
  EXPECT_EQ(text->GetPlaybackController().get(), nullptr);
  // With both kinds on the agent the older object takes the line.
  auto* older = new RenderObject_Text(&mScene);
  // Only one object may take the line, or it would be shown twice. The Text2 object therefore
  // stays without a controller while the older one is bound.
  ASSERT_TRUE(agent->GetNode()->AddObjData<RenderObject_Text>(older, Symbol()));
  Subtitle& again = Owned();
  again.DisplayLanguageResource(c, Line("Shown once."));
  again.BindDisplayAgent(agent);
  EXPECT_EQ(older->mpPlaybackController.get(), c.get());
  EXPECT_EQ(text->GetPlaybackController().get(), nullptr);
  again.EndDisplay();
}

TEST_F(SubtitleTest, DestroyingTheControllerDestroysTheSubtitle) {
  Ptr<PC> c = Controller();
  Subtitle* s = Attached(c, Line("Bye."));
  const int32_t id = s->mSubtitleID;
  s->Update();
  // Killing ends the display and runs the destroy callback, but the subtitle lives on until the
  // released controller is deleted. That deletion must not run the callback a second time.
  c->Kill();
  c = nullptr;
  PC::DeleteReleased();
  EXPECT_EQ(Subtitle::FindByID(id), nullptr);
  EXPECT_EQ(gEvents, (std::vector<std::string>{Ev("create", id), Ev("destroy", id)}));
}

// Callbacks that pull the ground from under the subtitle they are called for.
TEST_F(SubtitleTest, ACallbackThatDestroysItsOwnSubtitleMidUpdateIsSafe) {
  const uint32_t both = Subtitle::eSubtitleFlag_BeginsSequence | Subtitle::eSubtitleFlag_EndsSequence;
  for (const bool onCreate : {true, false}) {
    SCOPED_TRACE(onCreate ? "create callback" : "destroy callback");
    gEvents.clear();
    Subtitle::ClearOpenSequences();
    PC* raw = nullptr;
    int32_t id = 0;
    {
      Ptr<PC> c = Controller();
      // A plain pointer, because a Ptr held by the test or captured by the hook would keep the
      // controller alive, and DeleteReleased could not delete it inside the callback. After this
      // block the displayed subtitle still holds the controller.
      raw = c.get();
      Subtitle* s = Attached(c, Line("Gone."));
      s->mFlags = both;
      s->mSequenceName = "doomed";
      id = s->mSubtitleID;
      // For the destroy round the line has to be showing already, so that the drop to contribution
      // 0 below is the edge that runs the hook.
      if (!onCreate) s->Update();
    }
    // Killing ends the display (the subtitle lets go of the controller);
    // deleting the released controller destroys the subtitle.
    auto killAndDelete = [raw](int32_t) {
      raw->Kill();
      PC::DeleteReleased();
    };
    (onCreate ? gOnCreate : gOnDestroy) = killAndDelete;
    Subtitle* s = Subtitle::FindByID(id);
    ASSERT_NE(s, nullptr);
    if (!onCreate) raw->SetContribution(0.0f);
    // The subtitle is deleted while this call is still running, so Update may not touch its
    // members after the callback. From here on the test uses only the id.
    s->Update();
    gOnCreate = nullptr;
    gOnDestroy = nullptr;
    EXPECT_EQ(Subtitle::FindByID(id), nullptr);
    // In the destroy round the hook kills the controller from inside the destroy callback, which
    // ends the same display again. The count of one shows that this does not call it twice, and
    // the next check that "doomed" was closed although its subtitle is gone.
    EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), Ev("destroy", id)), 1);
    EXPECT_TRUE(Subtitle::sOpenSequences.empty());
  }
}

TEST_F(SubtitleTest, KillingEveryControllerMidLineLeavesNoSubtitleBehind) {
  Ptr<PC> chore = Controller(10.0f);
  Ptr<PC> line = Controller(3.0f);
  line->SetParent(chore);
  Subtitle* s = Attached(line, Line("Interrupted."));
  const int32_t id = s->mSubtitleID;
  s->Update();
  // The test lets go of both controllers first, so that KillAll can also delete them. Unlike the
  // tests above, this one needs no DeleteReleased before the subtitle is gone.
  line = nullptr;
  chore = nullptr;
  PC::KillAll();
  EXPECT_EQ(Subtitle::FindByID(id), nullptr);
  EXPECT_EQ(gEvents, (std::vector<std::string>{Ev("create", id), Ev("destroy", id)}));
}

TEST_F(SubtitleTest, ScriptShutdownEndsEveryDisplayAndEmptiesTheLists) {
  Ptr<PC> c = Controller();
  Subtitle& s = Owned(Subtitle::eSubtitleFlag_BeginsSequence, "left open");
  s.DisplayLanguageResource(c, Line("Last words."));
  s.Update();
  // Shutdown ends the displays before it empties the callback lists, which is why the destroy
  // event is still recorded.
  ScriptManager::Shutdown();
  EXPECT_EQ(gEvents.back(), Ev("destroy", s.mSubtitleID));
  EXPECT_FALSE(s.GetController());
  EXPECT_TRUE(Subtitle::GetCreateCallbacks().IsEmpty());
  EXPECT_TRUE(Subtitle::GetDestroyCallbacks().IsEmpty());
  EXPECT_TRUE(Subtitle::GetBeginSequenceCallbacks().IsEmpty());
  EXPECT_TRUE(Subtitle::GetEndSequenceCallbacks().IsEmpty());
  EXPECT_EQ(Subtitle::FindByID(s.mSubtitleID), &s) << "the subtitles themselves stay";
  // Script support is started again so that the fixture's teardown and later tests find it
  // running.
  ASSERT_TRUE(ScriptManager::Initialize(false, false));

  // A scene open forgets the open sequences through the scene's hook.
  EXPECT_FALSE(Subtitle::sOpenSequences.empty());
  GetSceneTextHooks().mpClearOpenSubtitleSequences();
  EXPECT_TRUE(Subtitle::sOpenSequences.empty());
}

}  // namespace subtest
