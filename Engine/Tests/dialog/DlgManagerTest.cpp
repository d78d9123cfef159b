// The node-dialog manager's start-up and shutdown: made only when the system
// is on and no manager exists; shutdown empties the runtime's callbacks and
// lets a later start-up make a new manager. Start-up fills the class
// registries (checked in full by the registry tests) and shutdown clears them.
#include <gtest/gtest.h>

#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgManager.h"
#include "dialog/dlg/DlgChildClassInfo.h"
#include "dialog/dlg/DlgClassRegistry.h"
#include "dialog/dlg/DlgDownstreamVisibilityConditions.h"
#include "dialog/dlg/DlgNodeChainContext.h"
#include "dialog/dlg/DlgNodeClassInfo.h"
#include "handles/FunctionBase.h"
#include "handles/PropertySetTestSupport.h"

namespace dlgregtest {
namespace {

void IgnoreFlag(bool) {}

// A fresh dialog-system switch (off: no project file says otherwise) and no
// manager at the start and end of every test.
class DlgManagerTest : public proptest::PropertySetFixture {
 protected:
  void SetUp() override {
    proptest::PropertySetFixture::SetUp();
    Dlg::ResetSystemVersionCache();
    ClearDlgClasses();
  }
  void TearDown() override {
    DlgManager::Destroy();
    Dlg::ResetSystemVersionCache();
    proptest::PropertySetFixture::TearDown();
  }
};

TEST_F(DlgManagerTest, StartsOnlyWhenTheSystemIsOnAndRegistersOnce) {
  DlgManager::Create();
  EXPECT_EQ(DlgManager::Get(), nullptr);
  EXPECT_EQ(DlgNodeClassInfo::GetRegistry().GetSize(), 0);
  DlgManager::Destroy();  // nothing to shut down

  Dlg::Enable20System(true);
  DlgManager::Create();
  DlgManager* manager = DlgManager::Get();
  ASSERT_NE(manager, nullptr);
  EXPECT_TRUE(manager->IsStarted());
  EXPECT_EQ(DlgNodeClassInfo::GetRegistry().GetSize(), 18);
  EXPECT_EQ(DlgChildClassInfo::GetRegistry().GetSize(), 6);
  EXPECT_NE(DlgDownstreamVisibilityConditions::GetNodeTypeMask(18), 0u);
  for (int32_t type = 1; type <= 3; ++type) {
    const Ptr<DlgNodeChainContext> context = DlgNodeChainContext::GetRegisteredContext(type);
    ASSERT_NE(context, nullptr) << type;
    EXPECT_EQ(context->GetTypeID(), type);
  }

  DlgManager::Create();
  EXPECT_EQ(DlgManager::Get(), manager) << "a second start-up keeps the manager";
  EXPECT_EQ(DlgNodeClassInfo::GetRegistry().GetSize(), 18) << "and registers nothing twice";
  EXPECT_EQ(DlgChildClassInfo::GetRegistry().GetSize(), 6);
}

TEST_F(DlgManagerTest, ShutdownEmptiesTheCallbacksAndAllowsANewStart) {
  Dlg::Enable20System(true);
  DlgManager::Create();
  for (Callbacks* list : {&DlgManager::sChoicesAvailableCallbacks, &DlgManager::sChoicesChangedCallbacks,
                          &DlgManager::sDialogBeginCallbacks, &DlgManager::sDialogEndCallbacks}) {
    list->AddCallback(new FunctionImpl<void (*)(bool)>(&IgnoreFlag));
  }
  DlgManager::sNodeBeginCallbacks[3] = String("OnChoreBegin");
  DlgManager::sNodeEndCallbacks[21] = String("OnAnyEnd");

  DlgManager::Destroy();
  EXPECT_EQ(DlgManager::Get(), nullptr);
  EXPECT_EQ(DlgNodeClassInfo::GetRegistry().GetSize(), 0);
  EXPECT_EQ(DlgChildClassInfo::GetRegistry().GetSize(), 0);
  EXPECT_EQ(DlgManager::sChoicesAvailableCallbacks.Count(), 0);
  EXPECT_EQ(DlgManager::sChoicesChangedCallbacks.Count(), 0);
  EXPECT_EQ(DlgManager::sDialogBeginCallbacks.Count(), 0);
  EXPECT_EQ(DlgManager::sDialogEndCallbacks.Count(), 0);
  EXPECT_TRUE(DlgManager::sNodeBeginCallbacks.empty());
  EXPECT_TRUE(DlgManager::sNodeEndCallbacks.empty());

  DlgManager::Create();
  ASSERT_NE(DlgManager::Get(), nullptr);
  EXPECT_TRUE(DlgManager::Get()->IsStarted());
  EXPECT_EQ(DlgNodeClassInfo::GetRegistry().GetSize(), 18);
  EXPECT_EQ(DlgChildClassInfo::GetRegistry().GetSize(), 6);
}

}  // namespace
}  // namespace dlgregtest
