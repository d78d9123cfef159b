// The instances of the Exchange node: its chore played at the exchange's
// truncated priority through the agent remap, the empty chore generated for
// an exchange that has lines but no chore (its controller's mark, its lock
// and its leaving the handle table), stopping, and an agent destroyed while
// an exchange plays.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DlgChorePlayerTestSupport.h"
#include "chore/ChoreTestSupport.h"
#include "dialog/dlg/DlgNodeInstanceExchange.h"
#include "handles/HandleObjectInfo.h"
#include "handles/HandleTable.h"
#include "scene/Agent.h"

namespace kinds1test {
namespace {

class DlgExchangeNodeInstanceTest : public ChorePlayerFixture {
 protected:
  // The generated chore a controller owns, or null.
  static Chore* GeneratedChore(PC* controller) {
    return controller ? controller->GetObjData<Chore>(DlgNodeInstanceExchange::kGeneratedChoreName) : nullptr;
  }
};

// The exchange's priority truncated, its agents renamed through the remap;
// never looping, never fading in, whatever the chore asks for.
TEST_F(DlgExchangeNodeInstanceTest, AnExchangePlaysItsChoreAtItsTruncatedPriorityThroughTheRemap) {
  MakeAgent("Cat");
  Chore* acted = AddChore("talk.chore", 2.0f, Chore::eFlag_BackgroundFade | Chore::eFlag_BackgroundLoop);
  acted->AddAgent("Guard");
  DlgNodeExchange* node = AddExchange("talk.chore", {DlgNodeExchange::Entry::eLine});
  node->mPriority = 55.9f;
  Map<String, String> remap;
  remap[String("Guard")] = String("Cat");
  DlgNodeExchange::SetChoreAgentRemap(&remap);

  Ptr<DlgContext> run = Context(DlgContext::eModeRun);
  Ptr<DlgNodeInstanceExchange> exchange = Make<DlgNodeInstanceExchange>(node, run);
  ASSERT_NE(exchange, nullptr);
  EXPECT_EQ(exchange->Update(), DlgNodeInstance::eStatusRunning);
  PC* controller = exchange->mpController.get();
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->mPriority, 55);
  EXPECT_FALSE(controller->HasFlag(PC::eLooping));
  EXPECT_FALSE(controller->HasFlag(PC::eFadingIn));
  EXPECT_FALSE(controller->HasFlag(PC::eTextDriven));
  EXPECT_EQ(GeneratedChore(controller), nullptr) << "the exchange's own chore";
  ChoreInst* inst = controller->GetObjData<ChoreInst>();
  ASSERT_NE(inst, nullptr);
  ASSERT_EQ(inst->GetAgentInstanceCount(), 1);
  ASSERT_NE(inst->GetAgentInstance(0)->GetAgent(), nullptr);
  EXPECT_EQ(inst->GetAgentInstance(0)->GetAgent()->GetNameSymbol(), Symbol("Cat"));
  EXPECT_EQ(gCurrentIdsAtChoreStart, std::vector<int32_t>{run->miUniqueID});
  EXPECT_EQ(DlgManager::Get()->GetCurrentDlgInstanceID(), -1);
}

// An exchange with lines and no chore plays an empty generated chore at
// 9900, marked and owned by its controller and locked for its life; the
// node waits for the controller's first advance, which ends the chore, then
// is done, and the chore has left the handle table.
TEST_F(DlgExchangeNodeInstanceTest, AChorelessExchangeWithLinesPlaysAGeneratedChore) {
  DlgNodeExchange* node = AddExchange(nullptr, {DlgNodeExchange::Entry::eNote, DlgNodeExchange::Entry::eLine,
                                                DlgNodeExchange::Entry::eLine});
  Ptr<DlgContext> run = Context(DlgContext::eModeRun);
  Ptr<DlgNodeInstanceExchange> exchange = Make<DlgNodeInstanceExchange>(node, run);
  EXPECT_EQ(exchange->Update(), DlgNodeInstance::eStatusRunning);
  Ptr<PC> controller = exchange->mpController;
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->mPriority, 9900);
  EXPECT_TRUE(controller->HasFlag(PC::eTextDriven));
  EXPECT_FALSE(controller->HasFlag(PC::eLooping));
  Chore* generated = GeneratedChore(controller.get());
  ASSERT_NE(generated, nullptr);
  EXPECT_EQ(generated->GetNumAgents(), 0);
  EXPECT_EQ(generated->GetNumResources(), 0);
  EXPECT_EQ(generated->mLength, 0.0f);
  HandleObjectInfo* record = generated->mpHandleObjectInfo;
  ASSERT_NE(record, nullptr) << "the chore knows its own handle";
  EXPECT_GE(record->GetLockCount(), 1) << "locked while the controller lives";
  EXPECT_EQ(Table().FindByObject(generated).GetHandleObjectInfo(), record);
  EXPECT_EQ(exchange->GetChore(), Handle<Chore>()) << "the generated chore is never the node's";
  EXPECT_EQ(exchange->mCrossfadeTime, -1.0f);
  EXPECT_EQ(gCurrentIdsAtChoreStart, std::vector<int32_t>{run->miUniqueID});

  std::vector<int32_t> answers;
  for (int frame = 0; frame < 4 && exchange->GetStatus() == DlgNodeInstance::eStatusRunning; ++frame) {
    Frame();
    answers.push_back(exchange->Update());
  }
  EXPECT_EQ(answers, (std::vector<int32_t>{2, 3})) << "the second update ends the empty chore";
  EXPECT_EQ(exchange->mpController, nullptr);
  EXPECT_FALSE(controller->HasFlag(PC::eTimeSet)) << "it had finished: not stopped again";
  EXPECT_EQ(generated->mpHandleObjectInfo, nullptr);
  EXPECT_EQ(Table().FindByObject(generated).GetHandleObjectInfo(), EmptyRecord()) << "out of the handle table";
  controller = nullptr;
  PC::DeleteReleased();  // the controller and the chore it owned go
  EXPECT_EQ(ChoreInst::GetList().GetCount(), 0);
}

// Stopping a running generated exchange marks, stops and kills its
// controller, and the chore leaves the handle table at once.
TEST_F(DlgExchangeNodeInstanceTest, StoppingAGeneratedExchangeTakesItsChoreOutOfTheTable) {
  DlgNodeExchange* node = AddExchange(nullptr, {DlgNodeExchange::Entry::eLine});
  Ptr<DlgNodeInstanceExchange> exchange = Make<DlgNodeInstanceExchange>(node, Context(DlgContext::eModeRun));
  exchange->Update();
  Ptr<PC> controller = exchange->mpController;
  Chore* generated = GeneratedChore(controller.get());
  ASSERT_NE(generated, nullptr);
  const int32_t records = Table().GetCount();
  exchange->mbStopMarked = true;
  EXPECT_EQ(exchange->Update(), DlgNodeInstance::eStatusStopped);
  EXPECT_TRUE(controller->HasFlag(PC::eTimeSet));
  EXPECT_TRUE(controller->HasFlag(PC::eFinished));
  EXPECT_EQ(exchange->mpController, nullptr);
  EXPECT_EQ(generated->mpHandleObjectInfo, nullptr);
  EXPECT_EQ(Table().GetCount(), records - 1);
  controller = nullptr;
  PC::DeleteReleased();
}

// Notes only, no entries, or a look-ahead: nothing is generated or played.
TEST_F(DlgExchangeNodeInstanceTest, NothingIsGeneratedWithoutLinesOrOutsideARun) {
  struct Case {
    std::vector<int32_t> mEntries;
    int32_t mMode;
  } cases[] = {{{DlgNodeExchange::Entry::eNote}, DlgContext::eModeRun},
               {{}, DlgContext::eModeRun},
               {{DlgNodeExchange::Entry::eLine}, DlgContext::eModeEvaluate},
               {{DlgNodeExchange::Entry::eLine}, DlgContext::eModeText}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mEntries.size()) + " entries, mode " + std::to_string(c.mMode));
    const int32_t records = Table().GetCount();
    const int32_t controllers = LiveControllers();
    Ptr<DlgNodeInstanceExchange> exchange = Make<DlgNodeInstanceExchange>(AddExchange(nullptr, c.mEntries),
                                                                          Context(c.mMode));
    EXPECT_EQ(exchange->Update(), DlgNodeInstance::eStatusDone);
    EXPECT_EQ(exchange->mpController, nullptr);
    EXPECT_EQ(Table().GetCount(), records);
    EXPECT_EQ(LiveControllers(), controllers);
  }
}

// The agent an exchange's chore acts on is destroyed while it plays: the
// node still ends with the chore and leaves nothing behind.
TEST_F(DlgExchangeNodeInstanceTest, AnExchangeWhoseAgentIsDestroyedMidLineEndsCleanly) {
  Handle<PropertySet> record;
  MakeAgent("Guard", &record);
  scenetest::SetKey<float>(record, "Glow", 0.0f);
  Chore* acted = AddChore("line.chore", 1.0f);
  acted->AddAgent("Guard");
  ChoreResource* track =
      acted->GetResource(acted->AddResource(Symbol("Guard"), nullptr, Chore::eAdd_AgentResource));
  track->mControlAnimation.AddValue(choretest::Base(choretest::Curve("contribution", 2, {{0.0f, 1.0f}, {1.0f, 0.0f}})));
  track->mControlAnimation.AddValue(choretest::Base(choretest::Curve("Glow", 5, {{0.0f, 0.0f}, {1.0f, 1.0f}})));
  Ptr<DlgNodeInstanceExchange> exchange =
      Make<DlgNodeInstanceExchange>(AddExchange("line.chore", {DlgNodeExchange::Entry::eLine}),
                                    Context(DlgContext::eModeRun));
  EXPECT_EQ(exchange->Update(), DlgNodeInstance::eStatusRunning);
  for (int frame = 0; frame < 3; ++frame) {
    Frame(0.1f);
    EXPECT_EQ(exchange->Update(), DlgNodeInstance::eStatusRunning);
  }
  {
    Ptr<Agent> guard(Agent::FindAgent(Symbol("Guard")));
    Agent::Destroy(guard);
  }
  for (int frame = 0; frame < 20 && exchange->GetStatus() == DlgNodeInstance::eStatusRunning; ++frame) {
    Frame(0.1f);
    exchange->Update();
  }
  EXPECT_EQ(exchange->GetStatus(), DlgNodeInstance::eStatusDone);
  exchange->Stop();
  PC::DeleteReleased();
  EXPECT_EQ(ChoreInst::GetList().GetCount(), 0);
}

}  // namespace
}  // namespace kinds1test
