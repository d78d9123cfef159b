// The subtitle script functions driven from Lua: their registration, their
// answers for a playing line and for ids and arguments that name nothing,
// the strip preference, the display agent, and the callbacks set from
// scripts (bound at set time, last set wins), also when a script callback
// ends the display of the subtitle it is called for.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "animation/playback/PlaybackController.h"
#include "dialog/legacy/DialogInstance.h"
#include "platform/base/ProgramServices.h"
#include "render/scene/RenderObject_Text.h"
#include "scene/Node.h"
#include "scene/SceneTestSupport.h"
#include "script/ScriptFunctionGroups.h"
#include "script/ScriptManager.h"
#include "text/language/LanguageRes.h"
#include "text/language/LanguageResource.h"
#include "text/LuaResultsSupport.h"
#include "text/subtitles/Subtitle.h"
#include "text/subtitles/SubtitleHooks.h"

namespace luasubtest {

using PC = PlaybackController;

// Each test sets up subtitles and controllers in C++, calls the script functions through Eval and
// compares the one-line answer. Subtitles, callback lists, open sequences and preferences are
// static state shared by the whole process, so what a test sets must be undone in TearDown or at
// the end of the test itself.
class LuaSubtitlesTest : public scenetest::SceneFixture {
 protected:
  void SetUp() override {
    SceneFixture::SetUp();
    InstallSubtitleHooks();
    textluatest::DefineShowResults();
  }
  // The test's own subtitles go first, while their controllers and cached lines still exist.
  // DeleteReleased comes last because a subtitle attached to a controller is destroyed with it,
  // not when the controller is killed. The final count shows that nothing stayed in the global
  // list.
  void TearDown() override {
    mOwned.clear();
    Subtitle::ClearAllCallbacks();
    Subtitle::ClearOpenSequences();
    PC::KillAll();
    ClearSubtitleHooks();
    SceneFixture::TearDown();
    PC::DeleteReleased();
    EXPECT_EQ(Subtitle::sList.GetCount(), 0);
  }

  static std::string Eval(const std::string& expression) { return textluatest::EvalShown(expression); }
  static std::string Id(const Subtitle& s) { return std::to_string(s.mSubtitleID); }

  // The cache is given the address of the element, so mLines has to be a deque: emplace_back
  // leaves earlier elements where they are, while a growing vector would move them and leave the
  // cached pointers dangling. The id is the count after insertion, so the first line is 1 and is
  // cached as "1.langres".
  Handle<LanguageResource> Line(const char* text, const char* prefix = "GUIDE") {
    LanguageResource& line = mLines.emplace_back();
    const int32_t id = static_cast<int32_t>(mLines.size());
    line.SetId(id);
    line.mText = text;
    line.mPrefix = prefix;
    return Handle<LanguageResource>(Cache().AddObject(ResourceAddress(Symbol(String::Format("%d.langres", id))),
                                                      &line, GetTypeDescription<LanguageResource>()));
  }
  // The returned reference survives later calls, because a growing vector moves the unique_ptrs
  // and not the subtitles they point to.
  Subtitle& Showing(const Ptr<PC>& controller, const Handle<LanguageResource>& line) {
    mOwned.push_back(std::make_unique<Subtitle>());
    mOwned.back()->DisplayLanguageResource(controller, line);
    return *mOwned.back();
  }
  static Ptr<PC> Controller(float length) {
    Ptr<PC> c(new PC());
    c->SetLength(length);
    return c;
  }

  std::deque<LanguageResource> mLines;
  std::vector<std::unique_ptr<Subtitle>> mOwned;
};

TEST_F(LuaSubtitlesTest, TheFunctionsAreGlobalsInTheirOrder) {
  const std::vector<std::string> expected = {
      "AdvanceActiveSubtitles",      "SubtitleAdvanceToEnd",      "SubtitleGetDlgInstanceID",
      "SubtitleGetContribution",     "SubtitleGetLength",         "SubtitleGetController",
      "SubtitleGetPrefix",           "SubtitleGetText",           "SubtitleGetTextComments",
      "SubtitleGetAgentName",        "SubtitleGetLangResID",      "SubtitleBindDisplayAgent",
      "SubtitleUnbindDisplayAgent",  "SubtitleSetCreateCallback", "SubtitleSetDestroyCallback",
      "SubtitleSetBeginSequenceCallback", "SubtitleSetEndSequenceCallback"};
  std::vector<std::string> names;
  // Comparing the whole walk of the registration list catches a missing, extra or reordered name,
  // which looking up single names would not.
  for (const ScriptFunctionRegistration* r = ScriptFunctionGroups::gSubtitles.GetFirst(); r; r = r->mpNext)
    names.emplace_back(r->mpName);
  EXPECT_EQ(names, expected);
  EXPECT_EQ(ScriptFunctionGroups::gSubtitles.GetTableName(), nullptr);
  for (const std::string& name : expected) EXPECT_EQ(Eval("type(" + name + ")"), "1:\"function\"") << name;
}

TEST_F(LuaSubtitlesTest, IdsAndArgumentsThatNameNothingGiveTheEmptyResult) {
  Ptr<PC> c = Controller(4.0f);
  Subtitle& s = Showing(c, Line("Here."));
  const std::string unknown = std::to_string(s.mSubtitleID + 1000);
  // The expected text separates two kinds of empty answer: "1:nil" is one result that is nil,
  // while "0:" is a call that returned no result at all.
  const struct {
    const char* mpCall;
    const char* mpExpected;
  } cases[] = {
      {"SubtitleGetDlgInstanceID", "1:nil"},   {"SubtitleGetContribution", "1:0"},
      {"SubtitleGetLength", "1:0"},            {"SubtitleGetController", "1:nil"},
      {"SubtitleGetPrefix", "1:\"\""},         {"SubtitleGetText", "1:\"\""},
      {"SubtitleGetTextComments", "1:\"\""},   {"SubtitleGetAgentName", "1:\"\""},
      {"SubtitleGetLangResID", "1:\"\""},      {"SubtitleAdvanceToEnd", "0:"},
      {"SubtitleBindDisplayAgent", "0:"},      {"SubtitleUnbindDisplayAgent", "0:"},
  };
  for (const auto& test : cases) {
    // The four argument lists are an id no subtitle has, no argument, text that is not a number,
    // and a table. Each function must answer all four alike, without raising a script error.
    for (const std::string& args : {unknown, std::string(), std::string("'words'"), std::string("{}")}) {
      EXPECT_EQ(Eval(std::string(test.mpCall) + "(" + args + ")"), test.mpExpected) << test.mpCall << "(" << args << ")";
    }
  }
  // SubtitleAdvanceToEnd was among the calls above, so this shows that a bad id does not fall back
  // to the one live subtitle.
  EXPECT_FALSE(s.mbAdvanceToEnd);
  // A live subtitle with an agent that cannot be found binds nothing.
  EXPECT_EQ(Eval("SubtitleBindDisplayAgent(" + Id(s) + ", 'nobody')"), "0:");
  EXPECT_EQ(s.GetDisplayAgent(), nullptr);
  EXPECT_EQ(Eval("AdvanceActiveSubtitles(1, 2)"), "0:");
}

TEST_F(LuaSubtitlesTest, APlayingLinesTextPrefixControllerAndDialogInstance) {
  Ptr<PC> c = Controller(4.0f);
  // The instance id travels as object data on the controller, and it is attached before Showing so
  // that it is already there when the display starts.
  c->AddObjData<DialogInstance::InstanceID>(new DialogInstance::InstanceID{7}, Symbol("dialog_instance"));
  Subtitle& s = Showing(c, Line("[sighs] I am tired [pause] today.", "GUIDE"));
  const std::string id = Id(s);
  EXPECT_EQ(Eval("SubtitleGetText(" + id + ")"), "1:\"I am tired today.\"") << "stripped without preferences";
  EXPECT_EQ(Eval("SubtitleGetTextComments(" + id + ")"), "1:\"sighs, pause\"");
  EXPECT_EQ(Eval("SubtitleGetPrefix(" + id + ")"), "1:\"GUIDE\"");
  EXPECT_EQ(Eval("SubtitleGetAgentName(" + id + ")"), "1:\"\"") << "no actor mapping";
  EXPECT_EQ(Eval("SubtitleGetLength(" + id + ")"), "1:4");
  EXPECT_EQ(Eval("SubtitleGetContribution('" + id + "')"), "1:1") << "numeric text reads as the number";
  // With id 5 the call reads SubtitleGetDlgInstanceID(5.9): truncation finds subtitle 5, while
  // rounding would look for 6 and answer nil.
  EXPECT_EQ(Eval("SubtitleGetDlgInstanceID(" + id + ".9)"), "1:7") << "the id is truncated";
  EXPECT_EQ(Eval("ControllerGetLength(SubtitleGetController(" + id + "))"), "1:4");
  EXPECT_EQ(Eval("SubtitleGetLangResID(" + id + ")"), "1:\"\"") << "a langres line has no lang id";

  // Director's comments are stripped by default: with no preferences, with preferences that lack
  // the key, and with the key true. Only an explicit false keeps the bracketed parts.
  Handle<PropertySet> prefs = scenetest::MakeSet("game prefs");
  ProgramServices::SetPreferences(prefs, nullptr);
  EXPECT_EQ(Eval("SubtitleGetText(" + id + ")"), "1:\"I am tired today.\"") << "stripped without the key";
  scenetest::SetKey<bool>(prefs, "Strip director's comments", false);
  EXPECT_EQ(Eval("SubtitleGetText(" + id + ")"), "1:\"[sighs] I am tired [pause] today.\"");
  scenetest::SetKey<bool>(prefs, "Strip director's comments", true);
  EXPECT_EQ(Eval("SubtitleGetText(" + id + ")"), "1:\"I am tired today.\"");
  // The preferences are global, so they are reset here; otherwise later tests would run with this
  // set.
  ProgramServices::SetPreferences(Handle<PropertySet>(), nullptr);

  // This line is 1 long against 4 for the first, so AdvanceActiveSubtitles marks it alone. The
  // first line is marked only when it is named by its id.
  Ptr<PC> other = Controller(1.0f);
  Subtitle& shorter = Showing(other, Line("Quick."));
  EXPECT_EQ(Eval("AdvanceActiveSubtitles()"), "0:");
  EXPECT_TRUE(shorter.mbAdvanceToEnd);
  EXPECT_FALSE(s.mbAdvanceToEnd);
  EXPECT_EQ(Eval("SubtitleAdvanceToEnd(" + id + ")"), "0:");
  EXPECT_TRUE(s.mbAdvanceToEnd);
}

TEST_F(LuaSubtitlesTest, ALangLinesIdIsItsDecimalText) {
  LanguageRes line;
  line.mID = 2101249;
  const Handle<LanguageRes> handle(
      Cache().AddObject(ResourceAddress(Symbol("greeting.lang")), &line, GetTypeDescription<LanguageRes>()));
  Ptr<PC> c = Controller(2.0f);
  mOwned.push_back(std::make_unique<Subtitle>());
  mOwned.back()->DisplayLanguageRes(c, handle);
  EXPECT_EQ(Eval("SubtitleGetLangResID(" + Id(*mOwned.back()) + ")"), "1:\"2101249\"");
  // The cached line is a local of this test and is gone before TearDown runs, so the subtitle that
  // refers to it must be destroyed here.
  mOwned.clear();
}

TEST_F(LuaSubtitlesTest, ScriptsBindAndUnbindTheDisplayAgentsTextObject) {
  Ptr<Agent> agent = MakeAgent("narrator");
  auto* text = new RenderObject_Text(&mScene);
  ASSERT_TRUE(agent->GetNode()->AddObjData<RenderObject_Text>(text, Symbol()));
  Ptr<PC> c = Controller(3.0f);
  Subtitle& s = Showing(c, Line("Once upon a time."));
  EXPECT_EQ(Eval("SubtitleBindDisplayAgent(" + Id(s) + ", 'narrator')"), "0:");
  EXPECT_EQ(text->mpPlaybackController.get(), c.get());
  EXPECT_EQ(Eval("SubtitleUnbindDisplayAgent(" + Id(s) + ", 'narrator')"), "0:");
  EXPECT_EQ(text->mpPlaybackController.get(), nullptr);
  // Unbinding only takes the controller away from the text object. Ending the display is what also
  // clears the agent.
  EXPECT_EQ(s.GetDisplayAgent(), agent.get()) << "the subtitle keeps its display agent";
}

TEST_F(LuaSubtitlesTest, CallbacksAreBoundAtSetTimeAndTheLastSetWins) {
  const struct {
    const char* mpSetter;
    Callbacks& (*mpList)();
  } setters[] = {
      {"SubtitleSetCreateCallback", &Subtitle::GetCreateCallbacks},
      {"SubtitleSetDestroyCallback", &Subtitle::GetDestroyCallbacks},
      {"SubtitleSetBeginSequenceCallback", &Subtitle::GetBeginSequenceCallbacks},
      {"SubtitleSetEndSequenceCallback", &Subtitle::GetEndSequenceCallbacks},
  };
  for (const auto& setter : setters) {
    SCOPED_TRACE(setter.mpSetter);
    const std::string set = setter.mpSetter;
    Callbacks& list = setter.mpList();
    int32_t id = 41;
    Run("got = '' function First(id) got = got .. 'first' .. id end function Second(id) got = got .. 'second' .. id end");
    // Second is redefined after it was set, so a lookup by name at call time would give
    // "redefined". The expected "second41" shows that the function itself was stored, and the
    // missing "first41" that the second set replaced the first.
    Run((set + "('First') " + set + "('Second') function Second(id) got = got .. 'redefined' end").c_str());
    EXPECT_EQ(list.Count(), 1);
    list.CallInt32(&id);
    EXPECT_EQ(Eval("got"), "1:\"second41\"") << "the second, as it was when set";

    const std::string later = "Later" + set;  // a name no earlier round defined
    // An empty result also shows that the failed lookup displaced the earlier callback, since
    // Second would have added to got.
    Run(("got = '' " + set + "('" + later + "') function " + later + "(id) got = 'later' end").c_str());
    list.CallInt32(&id);
    EXPECT_EQ(Eval("got"), "1:\"\"") << "a global defined after the set is not called";
    // Names that resolve to no function, including 'got', which is a global string, still leave
    // one entry in the list, and calling that entry does nothing.
    for (const char* name : {"nil", "''", "'got'", "42"}) {
      Run(("got = '' " + set + "(" + name + ")").c_str());
      EXPECT_EQ(list.Count(), 1) << name;
      list.CallInt32(&id);
      EXPECT_EQ(Eval("got"), "1:\"\"") << name;
    }
  }
}

// A script's create callback kills the line's controller, which ends the
// very display whose callback is running; its destroy callback runs once.
TEST_F(LuaSubtitlesTest, AScriptCallbackThatEndsItsOwnDisplay) {
  Ptr<PC> c = Controller(3.0f);
  auto* subtitle = new Subtitle();
  subtitle->mFlags = Subtitle::eSubtitleFlag_BeginsSequence | Subtitle::eSubtitleFlag_EndsSequence;
  subtitle->mSequenceName = "story";
  subtitle->DisplayLanguageResource(c, Line("Interrupted."));
  // The subtitle now belongs to the controller and is destroyed with it, so it is not in mOwned.
  // Its address makes the data name unique.
  c->AddObjData<Subtitle>(subtitle, Symbol(String::Format("anon%p", static_cast<void*>(subtitle))));
  // The id is kept as text because the subtitle pointer dangles once the controller is deleted.
  const std::string id = Id(*subtitle);
  Run(R"LUA(
    log = ""
    function OnShow(id) log = log .. "show;" ControllerKill(SubtitleGetController(id)) end
    function OnHide(id) log = log .. "hide;" end
    function OnBegin(id) log = log .. "begin;" end
    function OnEnd(id) log = log .. "end;" end
    SubtitleSetCreateCallback("OnShow")
    SubtitleSetDestroyCallback("OnHide")
    SubtitleSetBeginSequenceCallback("OnBegin")
    SubtitleSetEndSequenceCallback("OnEnd")
  )LUA");
  // The test gives up its own reference, so that it does not keep the controller alive after the
  // script kills it.
  c = nullptr;
  subtitle->Update();
  // The kill happens inside OnShow, so the destroy callback runs nested, after "show;" was logged
  // and before Update returns. The sequence is still closed, once.
  EXPECT_EQ(Eval("log"), "1:\"begin;show;hide;end;\"");
  EXPECT_EQ(Eval("SubtitleGetController(" + id + ")"), "1:nil");
  // OnShow and the query above handed controller values to Lua. Collecting them first drops any
  // reference they hold, so that DeleteReleased can delete the controller and the subtitle with
  // it.
  ScriptManager::CollectGarbage(1);
  PC::DeleteReleased();
  EXPECT_EQ(Eval("SubtitleGetText(" + id + ")"), "1:\"\"") << "gone with its controller";
  EXPECT_EQ(Subtitle::FindByID(std::stoi(id)), nullptr);
}

}  // namespace luasubtest
