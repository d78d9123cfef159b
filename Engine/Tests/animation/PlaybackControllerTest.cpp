// Playback controllers: the tree rules, run state and notifications, the
// per-frame walk (start one frame late, end one update later, end pause),
// the looping and time tables, the fades, and the walk's safety when
// callbacks release, resurrect or ask for deletions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "animation/playback/AnimationMixer.h"
#include "animation/playback/AnimationMixerBase.h"
#include "animation/playback/PlaybackController.h"
#include "meta/MetaOperation.h"

namespace {

using PC = PlaybackController;

// Records the callbacks a controller calls, in order.
struct Recorder {
  std::vector<std::string> mEvents;
  void EndReached(PC*) { mEvents.push_back("end"); }
  void Finished(PC*) { mEvents.push_back("finished"); }
  void ActiveChanged(PC*) { mEvents.push_back("active"); }
  void FadeDone(PC*) { mEvents.push_back("fade"); }

  using Binding = MethodOptimizedImpl<Recorder, void (*)(PC*)>;
  void Watch(PC* c) {
    c->mEndReachedCallbacks.AddCallback(new Binding(this, &Recorder::EndReached));
    c->mFinishedCallbacks.AddCallback(new Binding(this, &Recorder::Finished));
    c->mActiveChangedCallbacks.AddCallback(new Binding(this, &Recorder::ActiveChanged));
    c->mFadeDoneCallbacks.AddCallback(new Binding(this, &Recorder::FadeDone));
  }
  std::string Take() {
    std::string all;
    for (const std::string& e : mEvents) all += (all.empty() ? "" : " ") + e;
    mEvents.clear();
    return all;
  }
};

class PlaybackControllerTest : public testing::Test {
 protected:
  void TearDown() override {
    PC::DeleteReleased();
    EXPECT_EQ(PC::GetList().GetCount(), 0) << "a controller outlived its owners";
  }
  static Ptr<PC> Make(float length = 0.0f) {
    Ptr<PC> c(new PC());
    c->SetLength(length);
    return c;
  }
  static void Frame(float dt) { PC::UpdateAll(dt, dt); }
};

TEST_F(PlaybackControllerTest, ANewControllerHasItsDefaultsAndGoesAtTheNextUpdateWhenNobodyHoldsIt) {
  PC* raw = new PC();
  EXPECT_EQ(raw->mEffectiveContribution, 1.0f);
  EXPECT_EQ(raw->mActiveContribution, 0.0f);
  EXPECT_EQ(raw->mEffectiveSoundVolume, 1.0f);
  EXPECT_EQ(raw->mTimeScale, 1.0f);
  EXPECT_EQ(raw->mAdditiveMix, 1.0f);
  EXPECT_EQ(raw->mFlags.mFlags, 0u);
  EXPECT_EQ(raw->GetRefCount(), 0);
  EXPECT_EQ(PC::GetList().GetTail(), raw);
  Frame(0.0f);
  EXPECT_EQ(PC::GetList().GetCount(), 0);
}

TEST_F(PlaybackControllerTest, TheDescriptionListsTheReflectedMembersAndEveryControllerIsNamedController) {
  MetaClassDescription* d = GetTypeDescription<PC>();
  std::vector<std::string> names;
  for (MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember) names.emplace_back(m->mpName);
  const std::vector<std::string> expected = {"mName",         "mLength",     "mTime",   "mTimeScale", "mContribution",
                                             "mSoundVolume", "mAdditiveMix", "mFlags", "mLoops",     "mPriority"};
  EXPECT_EQ(names, expected);

  Ptr<PC> c = Make();
  c->SetName(Symbol("walk"));
  String name;
  EXPECT_EQ(Meta::PerformOperation(c.get(), d, nullptr, eMetaOp_GetObjectName, &name), 1);
  EXPECT_STREQ(name.c_str(), "Controller");
  void* made = d->New();
  ASSERT_NE(made, nullptr);
  d->Delete(made);
}

TEST_F(PlaybackControllerTest, ChildrenScaleByTheirParentAndListNewestFirst) {
  Ptr<PC> parent = Make();
  Ptr<PC> a = Make();
  Ptr<PC> b = Make();
  parent->SetContribution(0.5f);
  a->SetContribution(0.4f);
  a->SetParent(parent);
  EXPECT_FLOAT_EQ(a->mEffectiveContribution, 0.2f);
  parent->SetContribution(1.0f);
  EXPECT_FLOAT_EQ(a->mEffectiveContribution, 0.4f);

  b->SetParent(parent);
  EXPECT_EQ(parent->mpFirstChild.get(), b.get());
  EXPECT_EQ(b->mpNextSibling.get(), a.get());
  EXPECT_EQ(parent->GetParent().get(), nullptr);
  EXPECT_EQ(parent->GetRoot().get(), parent.get());
  EXPECT_EQ(a->GetRoot().get(), parent.get());
  Set<Ptr<PC>, PtrAddressLess<PC>> children;
  parent->GetChildren(children);
  EXPECT_EQ(children.size(), 2u);

  parent->SetSoundVolume(0.5f);
  b->SetSoundVolume(0.5f);
  EXPECT_FLOAT_EQ(b->mEffectiveSoundVolume, 0.25f);

  // The parent's finish detaches every child; their own lists stay silent.
  Recorder r;
  r.Watch(a.get());
  parent->End();
  EXPECT_EQ(a->GetParent().get(), nullptr);
  EXPECT_EQ(b->GetParent().get(), nullptr);
  EXPECT_EQ(parent->mpFirstChild.get(), nullptr);
  EXPECT_EQ(r.Take(), "") << "detaching calls none of the child's lists";
  EXPECT_FLOAT_EQ(b->mEffectiveSoundVolume, 0.5f);
}

// The controller itself or one of its descendants as parent would make a
// cycle that every walk down the tree follows for ever: it is refused and
// the tree stays as it was.
TEST_F(PlaybackControllerTest, ADescendantOrItselfIsRefusedAsParent) {
  Ptr<PC> root = Make(1.0f);
  Ptr<PC> child = Make(1.0f);
  Ptr<PC> grandchild = Make(1.0f);
  child->SetParent(root);
  grandchild->SetParent(child);
  for (PC* refused : {root.get(), child.get(), grandchild.get()}) {
    root->SetParent(Ptr<PC>(refused));
    EXPECT_EQ(root->GetParent().get(), nullptr);
  }
  child->SetParent(grandchild);
  child->SetParent(child);
  EXPECT_EQ(child->GetParent().get(), root.get()) << "the old parent is kept";
  EXPECT_EQ(root->mpFirstChild.get(), child.get());
  EXPECT_EQ(grandchild->mpFirstChild.get(), nullptr);
  root->SetContribution(0.5f);
  for (PC* c : {root.get(), child.get(), grandchild.get()}) c->Play();
  EXPECT_FLOAT_EQ(grandchild->mEffectiveContribution, 0.5f);
  EXPECT_TRUE(grandchild->HasFlag(PC::eActive));

  grandchild->SetParent(root);
  EXPECT_EQ(grandchild->GetParent().get(), root.get()) << "an ancestor is a parent like any other";
  root->End();  // lets the children go
}

TEST_F(PlaybackControllerTest, AChildIsActiveExactlyWhileItsRootIs) {
  Ptr<PC> root = Make(1.0f);
  Ptr<PC> child = Make(1.0f);
  child->SetParent(root);
  Recorder r;
  r.Watch(child.get());
  child->Play();
  EXPECT_TRUE(child->HasFlag(PC::ePlaying));
  EXPECT_FALSE(child->HasFlag(PC::eActive));
  EXPECT_EQ(child->mActiveContribution, 0.0f);
  EXPECT_EQ(r.Take(), "active");
  child->SetActive(false);
  child->SetActive(false);  // already inactive: still told
  EXPECT_EQ(r.Take(), "active active");

  root->Play();
  child->Play();
  EXPECT_TRUE(child->HasFlag(PC::eActive));
  EXPECT_EQ(child->mActiveContribution, 1.0f);

  // A playing root put under an inactive parent goes inactive, and comes
  // back when it is a root again.
  Ptr<PC> other = Make(1.0f);
  other->Play();
  Ptr<PC> idle = Make();
  other->SetParent(idle);
  EXPECT_TRUE(other->HasFlag(PC::ePlaying));
  EXPECT_FALSE(other->HasFlag(PC::eActive));
  EXPECT_EQ(other->mActiveContribution, 0.0f);
  other->SetParent(nullptr);
  EXPECT_TRUE(other->HasFlag(PC::eActive));
  EXPECT_EQ(other->mActiveContribution, 1.0f);
  root->End();
  EXPECT_FALSE(root->HasFlag(PC::eActive));
}

TEST_F(PlaybackControllerTest, MixerEntriesHearOnlyOfRealChanges) {
  Ptr<AnimationValueInterfaceBase> mixer(new AnimationMixer<Transform>());
  auto* base = static_cast<AnimationMixerBase*>(mixer.get());
  AnimationMixerValueInfo entry;
  entry.mpMixer = base;
  Ptr<PC> c = Make(1.0f);
  c->AddMixerEntry(&entry);
  c->Play();
  const uint32_t dirty = AnimationValueInterfaceBase::eAnimValue_MixerDirty;
  const struct {
    const char* mpWhat;
    void (*mpChange)(PC*);
    bool mbHeard;
  } rows[] = {
      {"the current priority", [](PC* p) { p->SetPriority(0); }, false},
      {"a new priority", [](PC* p) { p->SetPriority(5); }, true},
      {"the current additive mix", [](PC* p) { p->SetAdditiveMix(1.0f); }, false},
      {"a new additive mix", [](PC* p) { p->SetAdditiveMix(0.5f); }, true},
      {"the current contribution", [](PC* p) { p->SetContribution(1.0f); }, false},
      // Only a change across the active threshold can change what mixes.
      {"a new contribution, still active", [](PC* p) { p->SetContribution(0.5f); }, false},
      {"a contribution of zero", [](PC* p) { p->SetContribution(0.0f); }, true},
      {"a contribution again", [](PC* p) { p->SetContribution(1.0f); }, true},
      {"stopping", [](PC* p) { p->Stop(); }, true},
      {"a contribution while inactive", [](PC* p) { p->SetContribution(0.7f); }, false},
  };
  for (const auto& row : rows) {
    base->mFlags &= ~dirty;
    row.mpChange(c.get());
    EXPECT_EQ((base->mFlags & dirty) != 0, row.mbHeard) << row.mpWhat;
  }
  c->RemoveMixerEntry(&entry);
  EXPECT_EQ(c->mMixerEntries.GetCount(), 0);
}

TEST_F(PlaybackControllerTest, PlayStartsOneFrameLateAndTheEndIsHandledOneUpdateLater) {
  Ptr<PC> c = Make(2.0f);
  Recorder r;
  r.Watch(c.get());
  c->Play();
  r.Take();
  Frame(0.0f);  // no game time: nothing starts
  EXPECT_TRUE(c->HasFlag(PC::eStartPending));
  Frame(0.5f);
  EXPECT_EQ(c->mTime, 0.0f) << "the frame of Play";
  Frame(0.5f);
  EXPECT_EQ(c->mTime, 0.5f);
  Frame(1.0f);
  Frame(1.0f);  // passes 2.0
  EXPECT_EQ(c->mTime, 2.0f);
  EXPECT_TRUE(c->HasFlag(PC::eEndReached));
  EXPECT_EQ(r.Take(), "");
  Frame(0.1f);
  EXPECT_EQ(r.Take(), "end active finished");
  EXPECT_TRUE(c->HasFlag(PC::eFinished));
  EXPECT_FALSE(c->HasFlag(PC::eActive | PC::eEndReached));

  // With end pause: only the end-reached list, and it stays active and paused.
  Ptr<PC> held = Make(1.0f);
  Recorder h;
  h.Watch(held.get());
  held->SetFlag(PC::eEndPause);
  held->Play();
  Frame(0.1f);
  Frame(2.0f);
  EXPECT_TRUE(held->HasFlag(PC::eEndReached | PC::ePaused));
  h.Take();
  Frame(0.1f);
  EXPECT_EQ(h.Take(), "end");
  EXPECT_TRUE(held->HasFlag(PC::eFinished));
  EXPECT_TRUE(held->HasFlag(PC::eActive));
  EXPECT_TRUE(held->IsPaused());
}

TEST_F(PlaybackControllerTest, LoopingWrapsWholeLengthsAndCountsThem) {
  const struct {
    float mLength, mTime, mScale, mStep;
    float mExpectedTime;
    int32_t mLoops;
    float mFadeShift;
  } rows[] = {
      {1.0f, 0.75f, 1.0f, 0.5f, 0.25f, 1, -1.0f},
      {0.25f, 0.125f, 1.0f, 0.75f, 0.125f, 3, -0.75f},
      {1.0f, 0.25f, -1.0f, 0.5f, 0.75f, 1, 1.0f},
  };
  for (const auto& row : rows) {
    Ptr<PC> c = Make(row.mLength);
    c->SetFlag(PC::eLooping);
    c->SetTime(row.mTime);
    c->mTimeScale = row.mScale;
    c->Play();
    Frame(0.01f);  // the start frame
    c->Advance(row.mStep, row.mStep);
    EXPECT_FLOAT_EQ(c->mTime, row.mExpectedTime) << row.mLength << " " << row.mTime;
    EXPECT_EQ(c->mLoops, row.mLoops) << row.mLength << " " << row.mTime;
    EXPECT_FLOAT_EQ(c->mFadeStartTime, row.mFadeShift) << row.mLength << " " << row.mTime;
    EXPECT_FALSE(c->HasFlag(PC::eEndReached));
  }
}

TEST_F(PlaybackControllerTest, SetTimeKeepsTimesWithinTheLength) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float mLength;
    bool mbLooping;
    float mSet;
    float mExpectedTime, mExpectedLength;
  } rows[] = {
      {2.0f, false, -0.5f, 1.5f, 2.0f},  // negative times wrap, looping or not
      {2.0f, false, 3.0f, 2.0f, 2.0f},
      {2.0f, true, 3.0f, 1.0f, 2.0f},
      {2.0f, false, nan, 2.0f, 2.0f},
      {2.0f, false, inf, 2.0f, 2.0f},
      {0.0f, false, 5.0f, 5.0f, 5.0f},   // no length yet: the time gives it
      {0.0f, false, nan, 0.0f, 0.0f},    // a NaN gives no length and no time
      {0.0f, false, 2e30f, 0.0f, 2e30f}, // a huge time is stored as 0
  };
  for (const auto& row : rows) {
    Ptr<PC> c = Make(row.mLength);
    c->SetFlag(PC::eLooping, row.mbLooping);
    c->SetTime(row.mSet);
    EXPECT_FLOAT_EQ(c->mTime, row.mExpectedTime) << row.mLength << " " << row.mSet;
    EXPECT_FLOAT_EQ(c->mLength, row.mExpectedLength) << row.mLength << " " << row.mSet;
    EXPECT_EQ(c->mEffectiveTime, c->mTime);
  }
  // A follower keeps its own time but hands on its parent's.
  Ptr<PC> parent = Make(4.0f);
  Ptr<PC> child = Make(4.0f);
  child->SetParent(parent);
  child->FollowParentTime();
  parent->SetTime(3.0f);
  child->SetTime(1.0f);
  EXPECT_EQ(child->mTime, 1.0f);
  EXPECT_EQ(child->mEffectiveTime, 3.0f);
  parent->End();
  EXPECT_EQ(child->mEffectiveTime, 1.0f) << "detached, it hands on its own time";
}

TEST_F(PlaybackControllerTest, LengthsThatCannotEndAreRefusedOrKilled) {
  Ptr<PC> c = Make(2.0f);
  c->SetLength(std::numeric_limits<float>::quiet_NaN());
  c->SetLength(std::numeric_limits<float>::infinity());
  EXPECT_EQ(c->mLength, 2.0f);

  Ptr<PC> tiny = Make(5e-5f);
  Recorder r;
  r.Watch(tiny.get());
  tiny->Play();
  Frame(0.1f);
  r.Take();
  Frame(0.1f);
  EXPECT_EQ(r.Take(), "end active finished");
}

TEST_F(PlaybackControllerTest, FadesReachTheirTargets) {
  // The smooth fade-in: 0.5 one second into two, then done at 1.
  Ptr<PC> c = Make(10.0f);
  Recorder r;
  r.Watch(c.get());
  c->FadeIn(2.0f, PC::eFadeSmooth);
  EXPECT_EQ(c->mContribution, 0.0f);
  Frame(0.1f);  // the start frame
  Frame(1.0f);
  EXPECT_FLOAT_EQ(c->mContribution, 0.5f);
  r.Take();
  Frame(1.0f);
  EXPECT_FLOAT_EQ(c->mContribution, 1.0f);
  EXPECT_FALSE(c->HasFlag(PC::eFading | PC::eFadingIn));
  EXPECT_EQ(r.Take(), "fade");

  // Targets outside [0, 1] are held to it, so the fade completes.
  c->FadeTo(1.0f, 1.0f, 2.0f, false, PC::eFadeLinear);
  EXPECT_EQ(c->mContribution, 1.0f) << "nothing to fade";
  c->FadeTo(1.0f, 1.0f, -3.0f, true, PC::eFadeLinear);
  for (int i = 0; i < 12; ++i) Frame(0.1f);
  EXPECT_EQ(c->mContribution, 0.0f);
  EXPECT_FALSE(c->HasFlag(PC::eFading));
  EXPECT_TRUE(c->HasFlag(PC::ePaused)) << "paused at the end";
  EXPECT_EQ(r.Take(), "fade");

  // On a child under a parent at 0.5 the fade works in its own space.
  Ptr<PC> parent = Make(10.0f);
  Ptr<PC> child = Make(10.0f);
  parent->SetContribution(0.5f);
  child->SetParent(parent);
  child->Play();  // before its root: a child that is already active is not set playing
  parent->Play();
  child->FadeTo(1.0f, child->mContribution, 0.5f, false, PC::eFadeLinear);
  EXPECT_EQ(child->mContribution, 1.0f) << "no jump at the start";
  Frame(0.1f);
  for (int i = 0; i < 12; ++i) Frame(0.1f);
  EXPECT_FLOAT_EQ(child->mContribution, 0.5f);
  EXPECT_FLOAT_EQ(child->mEffectiveContribution, 0.25f);
  EXPECT_FALSE(child->HasFlag(PC::eFading));
  child->FadeIn(1.0f, PC::eFadeLinear);
  for (int i = 0; i < 13; ++i) Frame(0.1f);
  EXPECT_FLOAT_EQ(child->mContribution, 0.5f) << "a fade-in rises to where it was";
  EXPECT_FALSE(child->HasFlag(PC::eFading)) << "and completes";
  parent->End();
}

TEST_F(PlaybackControllerTest, FadeOutsEndTheController) {
  Ptr<PC> now = Make(5.0f);
  Recorder r;
  r.Watch(now.get());
  now->Play();
  r.Take();
  now->FadeOut(0.0f, PC::eFadeLinear);
  EXPECT_EQ(r.Take(), "active end finished") << "at once, inside the call";
  EXPECT_TRUE(now->HasFlag(PC::eFinished));

  Ptr<PC> slow = Make(5.0f);
  Recorder s;
  s.Watch(slow.get());
  slow->Play();
  Frame(0.1f);
  slow->FadeOut(1.0f, PC::eFadeLinear);
  s.Take();
  for (int i = 0; i < 15 && !slow->HasFlag(PC::eEndReached); ++i) Frame(0.1f);
  EXPECT_TRUE(slow->HasFlag(PC::eEndReached));
  EXPECT_NEAR(slow->mContribution, 0.0f, 1e-6f);
  EXPECT_EQ(s.Take(), "fade");
  Frame(0.1f);
  EXPECT_EQ(s.Take(), "end active finished");

  // Time sync off: the time stays 0, fades run on the game time, no end.
  Ptr<PC> music = Make(1.0f);
  music->SetFlag(PC::eTimeSyncDisabled);
  music->FadeIn(1.0f, PC::eFadeLinear);
  Frame(0.1f);
  for (int i = 0; i < 30; ++i) PC::UpdateAll(0.1f, 0.2f);
  EXPECT_EQ(music->mTime, 0.0f);
  EXPECT_FLOAT_EQ(music->mContribution, 1.0f);
  EXPECT_FALSE(music->HasFlag(PC::eEndReached | PC::eFinished));
  music->Kill();

  // A cross-fade: the outgoing fades out, the incoming fades to its target.
  Ptr<PC> out = Make(5.0f);
  Ptr<PC> in = Make(5.0f);
  out->Play();
  in->Play();
  in->SetContribution(0.0f);
  out->SetContribution(0.8f);
  PC::CrossFade(out, in, 1.0f, -1.0f, PC::eFadeLinear);
  for (int i = 0; i < 15; ++i) Frame(0.1f);
  EXPECT_TRUE(out->HasFlag(PC::eFinished));
  EXPECT_FLOAT_EQ(in->mContribution, 0.8f);
}

// An end without a kill or a run-out (End) calls the end-reached list after
// the deactivation, once per playback: not again after a kill or the
// update's end, but again once the controller played anew.
TEST_F(PlaybackControllerTest, EndCallsTheEndReachedListOncePerPlayback) {
  Ptr<PC> c = Make(1.0f);
  Recorder r;
  r.Watch(c.get());
  c->End();
  EXPECT_EQ(r.Take(), "end finished") << "never played";
  c->End();
  EXPECT_EQ(r.Take(), "finished");
  c->Play();
  EXPECT_EQ(r.Take(), "active");
  c->End();
  EXPECT_EQ(r.Take(), "active end finished");
  c->Play();
  c->Kill();
  r.Take();
  c->End();
  EXPECT_EQ(r.Take(), "finished") << "after a kill";
  c->Play();
  for (int i = 0; i < 15 && !c->HasFlag(PC::eEndReached); ++i) Frame(0.1f);
  Frame(0.1f);
  EXPECT_EQ(r.Take(), "active end active finished");
  c->End();
  EXPECT_EQ(r.Take(), "finished") << "after the update's end";
}

// A callback that releases or takes controllers, or asks for a delete walk,
// while the walk runs.
struct Meddler {
  Ptr<PC> mHeld;          // released by the callback
  Ptr<PC> mTaken;         // taken by the callback
  int32_t mCalls = 0;
  void OnFinished(PC* c) {
    ++mCalls;
    mHeld = nullptr;
    mTaken = c;
    PC::DeleteReleased();  // inside the walk: done by the walk itself
  }
};

TEST_F(PlaybackControllerTest, CallbacksMayReleaseTakeAndAskForDeletionDuringTheWalk) {
  Meddler m;
  Ptr<PC> first = Make(0.5f);
  m.mHeld = Make(0.5f);  // the successor the walk holds
  PC* successor = m.mHeld.get();
  first->mFinishedCallbacks.AddCallback(new MethodOptimizedImpl<Meddler, void (*)(PC*)>(&m, &Meddler::OnFinished));
  first->Play();
  Frame(0.1f);
  Frame(1.0f);
  const int32_t before = PC::GetList().GetCount();
  first = nullptr;
  Frame(0.1f);  // ends first: the callback frees the successor and takes first
  EXPECT_EQ(m.mCalls, 1);
  EXPECT_EQ(PC::GetList().GetCount(), before - 1);
  EXPECT_NE(PC::GetList().GetHead(), successor);
  EXPECT_EQ(m.mTaken->GetRefCount(), 1) << "taken again by its callback, it stays";
  m.mTaken = nullptr;
  Frame(0.1f);
  EXPECT_EQ(PC::GetList().GetCount(), 0);
}

TEST_F(PlaybackControllerTest, KillAllEndsEveryControllerAndTheWalkDeletesThem) {
  std::vector<Ptr<PC>> held;
  std::vector<Recorder> recorders(3);
  for (Recorder& r : recorders) {
    held.push_back(Make(1.0f));
    r.Watch(held.back().get());
    held.back()->Play();
  }
  held.clear();
  for (Recorder& r : recorders) r.Take();
  PC::KillAll();
  for (Recorder& r : recorders) EXPECT_EQ(r.Take(), "end active finished");
  EXPECT_EQ(PC::GetList().GetCount(), 0);
}

}  // namespace
