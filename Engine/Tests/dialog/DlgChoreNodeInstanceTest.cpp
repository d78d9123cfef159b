// The instances of the Chore node: the chore played on a controller of the
// instance's own (priority, looping, fade-in), the crossfade point that ends
// the node early, pausing, resuming and stopping.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "DlgChorePlayerTestSupport.h"
#include "dialog/dlg/DlgNodeInstanceChore.h"

namespace kinds1test {
namespace {

using DlgChoreNodeInstanceTest = ChorePlayerFixture;

// The node's priority and looping; a fade-in of 0.25 s only for a chore
// with the fade flag; the run's id published while the chore starts.
TEST_F(DlgChoreNodeInstanceTest, AChoreStartsAtTheNodesPriorityAndFadesInOnlyWhenAsked) {
  AddChore("plain.chore", 3.0f);
  AddChore("fading.chore", 3.0f, Chore::eFlag_BackgroundFade);
  struct Case {
    const char* mpChore;
    bool mbLooping;
    bool mbFadesIn;
  } cases[] = {{"plain.chore", false, false}, {"fading.chore", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mpChore);
    gCurrentIdsAtChoreStart.clear();
    Ptr<DlgContext> run = Context(DlgContext::eModeRun);
    Ptr<DlgNodeInstanceChore> chore = Make<DlgNodeInstanceChore>(AddChoreNode(c.mpChore, 70, c.mbLooping), run);
    ASSERT_NE(chore, nullptr);
    EXPECT_EQ(chore->Update(), DlgNodeInstance::eStatusRunning);
    PC* controller = chore->mpController.get();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->mPriority, 70);
    EXPECT_EQ(controller->HasFlag(PC::eLooping), c.mbLooping);
    EXPECT_EQ(controller->HasFlag(PC::eFadingIn), c.mbFadesIn);
    if (c.mbFadesIn) {
      EXPECT_FLOAT_EQ(controller->mFadeDuration, 0.25f);
    }
    EXPECT_TRUE(controller->HasFlag(PC::ePlaying));
    EXPECT_EQ(gCurrentIdsAtChoreStart, std::vector<int32_t>{run->miUniqueID});
    EXPECT_EQ(DlgManager::Get()->GetCurrentDlgInstanceID(), -1);
    EXPECT_EQ(chore->mCrossfadeTime, -1.0f) << "no crossfade track";
  }
}

// The last crossfade key ends the node while the chore fades out, one
// priority up, over the rest of its length.
TEST_F(DlgChoreNodeInstanceTest, TheNodeIsDoneAtTheLastCrossfadeKey) {
  AddChore("scene.chore", 4.0f, 0, {1.0f, 2.5f});
  Ptr<DlgNodeInstanceChore> chore = Make<DlgNodeInstanceChore>(AddChoreNode("scene.chore", 40),
                                                               Context(DlgContext::eModeRun));
  EXPECT_EQ(chore->Update(), DlgNodeInstance::eStatusRunning);
  EXPECT_FLOAT_EQ(chore->mCrossfadeTime, 2.5f);
  Ptr<PC> controller = chore->mpController;
  Frame();  // the first update after Play only starts the clock
  float doneAt = -1.0f;
  for (int frame = 0; frame < 10 && doneAt < 0.0f; ++frame) {
    Frame();
    if (chore->Update() == DlgNodeInstance::eStatusDone) doneAt = controller->mTime;
  }
  EXPECT_FLOAT_EQ(doneAt, 2.5f);
  EXPECT_EQ(chore->mCrossfadeTime, 0.0f);
  EXPECT_EQ(controller->mPriority, 41);
  EXPECT_TRUE(controller->HasFlag(PC::eFadingOut));
  EXPECT_FLOAT_EQ(controller->mFadeDuration, 1.5f);
  EXPECT_FALSE(controller->HasFlag(PC::eFinished)) << "the chore plays on";
  EXPECT_EQ(chore->mpController, controller) << "kept for a later Stop";
  chore->Stop();
  EXPECT_TRUE(controller->HasFlag(PC::eFinished));
  EXPECT_EQ(chore->mpController, nullptr);
}

// A key at 0 is no crossfade point: the node ends with the chore.
TEST_F(DlgChoreNodeInstanceTest, ACrossfadeKeyAtZeroNeverFires) {
  AddChore("early.chore", 1.0f, 0, {0.0f});
  Ptr<DlgNodeInstanceChore> chore = Make<DlgNodeInstanceChore>(AddChoreNode("early.chore"),
                                                               Context(DlgContext::eModeRun));
  chore->Update();
  EXPECT_EQ(chore->mCrossfadeTime, 0.0f);
  Ptr<PC> controller = chore->mpController;
  int32_t frames = 0;
  while (chore->Update() == DlgNodeInstance::eStatusRunning && frames < 20) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(chore->GetStatus(), DlgNodeInstance::eStatusDone);
  EXPECT_TRUE(controller->HasFlag(PC::eFinished));
  EXPECT_GE(controller->mTime, 1.0f - 1e-4f) << "played out";
  EXPECT_EQ(chore->mpController, nullptr);
}

// Without a chore that loads there is nothing to play; look-aheads play
// nothing either.
TEST_F(DlgChoreNodeInstanceTest, WithoutALoadedChoreOrOutsideARunNothingPlays) {
  AddChore("real.chore", 1.0f);
  struct Case {
    const char* mpChore;
    int32_t mMode;
  } cases[] = {{nullptr, DlgContext::eModeRun},
               {"missing.chore", DlgContext::eModeRun},
               {"real.chore", DlgContext::eModeEvaluate},
               {"real.chore", DlgContext::eModeText}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mpChore ? c.mpChore : "none") + " " + std::to_string(c.mMode));
    DlgNodeChore* node = AddChoreNode(c.mpChore ? c.mpChore : "");
    if (!c.mpChore) node->mChore = Handle<Chore>();
    const int32_t before = LiveControllers();
    Ptr<DlgNodeInstanceChore> chore = Make<DlgNodeInstanceChore>(node, Context(c.mMode));
    EXPECT_EQ(chore->Update(), DlgNodeInstance::eStatusDone);
    EXPECT_EQ(chore->mpController, nullptr);
    EXPECT_EQ(LiveControllers(), before);
  }
}

// Resume plays a paused chore on; without a pause it changes nothing. A
// looping chore runs until the instance is stopped.
TEST_F(DlgChoreNodeInstanceTest, PausesResumeAndALoopEndsOnlyWhenStopped) {
  AddChore("loop.chore", 1.0f);
  Ptr<DlgNodeInstanceChore> chore = Make<DlgNodeInstanceChore>(AddChoreNode("loop.chore", 100, true),
                                                               Context(DlgContext::eModeRun));
  chore->Update();
  Ptr<PC> controller = chore->mpController;
  const uint32_t flags = controller->mFlags.mFlags;
  chore->Resume();
  EXPECT_EQ(controller->mFlags.mFlags, flags) << "not paused: unchanged";
  chore->Pause();
  EXPECT_TRUE(controller->HasFlag(PC::ePaused));
  chore->Resume();
  EXPECT_FALSE(controller->HasFlag(PC::ePaused));

  for (int frame = 0; frame < 8; ++frame) {
    Frame();
    EXPECT_EQ(chore->Update(), DlgNodeInstance::eStatusRunning) << frame;
  }
  chore->mbStopMarked = true;
  EXPECT_EQ(chore->Update(), DlgNodeInstance::eStatusStopped);
  EXPECT_TRUE(controller->HasFlag(PC::eFinished));
  EXPECT_EQ(chore->mpController, nullptr);
  EXPECT_EQ(chore->Update(), DlgNodeInstance::eStatusStopped);
}

}  // namespace
}  // namespace kinds1test
