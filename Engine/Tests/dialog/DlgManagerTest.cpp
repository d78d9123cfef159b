// The node-dialog manager's start-up and shutdown: made only when the system
// is on and no manager exists; shutdown empties the runtime's callbacks and
// lets a later start-up make a new manager.
#include <gtest/gtest.h>

#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgCallbacks.h"
#include "dialog/dlg/DlgManager.h"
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
  }
  void TearDown() override {
    DlgManager::Shutdown();
    Dlg::ResetSystemVersionCache();
    proptest::PropertySetFixture::TearDown();
  }
};

TEST_F(DlgManagerTest, StartsOnlyWhenTheSystemIsOn) {
  DlgManager::Startup();
  EXPECT_EQ(DlgManager::Get(), nullptr);
  DlgManager::Shutdown();  // nothing to shut down

  Dlg::Enable20System(true);
  DlgManager::Startup();
  DlgManager* manager = DlgManager::Get();
  ASSERT_NE(manager, nullptr);
  EXPECT_TRUE(manager->IsStarted());
  DlgManager::Startup();
  EXPECT_EQ(DlgManager::Get(), manager) << "a second start-up keeps the manager";
}

TEST_F(DlgManagerTest, ShutdownEmptiesTheCallbacksAndAllowsANewStart) {
  Dlg::Enable20System(true);
  DlgManager::Startup();
  for (Callbacks* list : {&gDlgChoicesAvailableCallbacks, &gDlgChoicesChangedCallbacks, &gDlgDialogBeginCallbacks,
                          &gDlgDialogEndCallbacks}) {
    list->AddCallback(new FunctionImpl<void (*)(bool)>(&IgnoreFlag));
  }
  gDlgNodeBeginCallbacks[3] = String("OnChoreBegin");
  gDlgNodeEndCallbacks[21] = String("OnAnyEnd");

  DlgManager::Shutdown();
  EXPECT_EQ(DlgManager::Get(), nullptr);
  EXPECT_EQ(gDlgChoicesAvailableCallbacks.Count(), 0);
  EXPECT_EQ(gDlgChoicesChangedCallbacks.Count(), 0);
  EXPECT_EQ(gDlgDialogBeginCallbacks.Count(), 0);
  EXPECT_EQ(gDlgDialogEndCallbacks.Count(), 0);
  EXPECT_TRUE(gDlgNodeBeginCallbacks.empty());
  EXPECT_TRUE(gDlgNodeEndCallbacks.empty());

  DlgManager::Startup();
  ASSERT_NE(DlgManager::Get(), nullptr);
  EXPECT_TRUE(DlgManager::Get()->IsStarted());
}

}  // namespace
}  // namespace dlgregtest
