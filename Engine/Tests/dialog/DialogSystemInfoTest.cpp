// The dialog systems' global settings: the dialog-system version switch, the
// blocking default of new script nodes, and the resource-conflict check that
// resets the conflict choice in the older dialog system's global set.
#include <gtest/gtest.h>

#include <string>

#include "dialog/DialogSystemInfo.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgNodeScript.h"
#include "dialog/legacy/DialogManager.h"
#include "handles/PropertySetTestSupport.h"

namespace {

const char* const kInfoName = "dialog_system_info.prop";

TEST(DialogSystemInfo, NewScriptNodesTakeTheBlockingDefaultOfTheirConstruction) {
  ASSERT_FALSE(DlgNodeScript::GetBlockingDefault()) << "false before any script sets it";
  DlgNodeScript before;
  EXPECT_FALSE(before.mbBlocking);
  EXPECT_FALSE(before.mbExecuteOnInstanceRetire);
  EXPECT_TRUE(before.mScriptText.empty());

  DlgNodeScript::SetBlockingDefault(true);
  DlgNodeScript after;
  const DlgNodeScript copyOfEarlier(before);
  EXPECT_TRUE(after.mbBlocking);
  EXPECT_FALSE(after.mbExecuteOnInstanceRetire);
  EXPECT_FALSE(before.mbBlocking) << "existing nodes keep their value";
  EXPECT_FALSE(copyOfEarlier.mbBlocking) << "a copy takes its source's value, not the default";

  DlgNodeScript::SetBlockingDefault(false);
  EXPECT_FALSE(DlgNodeScript().mbBlocking);
  EXPECT_TRUE(after.mbBlocking);
}

// The handle table, the object cache and the property-set types; a fresh
// version cache and no global set at the start and end of every test.
class DialogSystemInfoFixture : public proptest::PropertySetFixture {
 protected:
  void SetUp() override {
    proptest::PropertySetFixture::SetUp();
    Dlg::ResetSystemVersionCache();
  }
  void TearDown() override {
    DialogManager::ReleaseGlobalPropertySet();
    Dlg::ResetSystemVersionCache();
    proptest::PropertySetFixture::TearDown();
  }
  // A location that holds the info resource, and (withSet) the set that a
  // load of it finds, holding the version when version >= 0.
  void ProvideInfo(bool withSet, int32_t version) {
    AddFolder("project", {kInfoName});
    if (!withSet) return;
    PropertySet& info = MakeNamed(kInfoName);
    if (version >= 0) Put<int32_t>(info, "Dialog System Version", version);
  }
  static PropertySet& Global() {
    PropertySet* set = DialogManager::GetGlobalPropertySet().Get();
    EXPECT_NE(set, nullptr);
    return *set;
  }
};

// What the first query answers, by what the resource holds.
struct VersionCase {
  const char* what;
  bool located;     // a location holds the resource
  bool loads;       // it loads as a property set
  int32_t version;  // the stored version; -1 for no key
  bool enabled;
};

class DialogSystemInfoVersion : public DialogSystemInfoFixture, public testing::WithParamInterface<VersionCase> {};

TEST_P(DialogSystemInfoVersion, FirstQueryReadsTheInfoResource) {
  const VersionCase& c = GetParam();
  if (c.located) ProvideInfo(c.loads, c.version);
  EXPECT_EQ(Dlg::Is20SystemEnabled(), c.enabled);
  EXPECT_EQ(gDialogSystemVersion, c.version >= 0 && c.loads && c.located ? c.version : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, DialogSystemInfoVersion,
                         testing::Values(VersionCase{"missing", false, false, -1, false},
                                         VersionCase{"does not load", true, false, 2, false},
                                         VersionCase{"no key", true, true, -1, false},
                                         VersionCase{"version 1", true, true, 1, false},
                                         VersionCase{"version 2", true, true, 2, true},
                                         VersionCase{"version 3", true, true, 3, false}),
                         [](const testing::TestParamInfo<VersionCase>& info) {
                           std::string name = info.param.what;
                           for (char& ch : name)
                             if (ch == ' ') ch = '_';
                           return name;
                         });

TEST_F(DialogSystemInfoFixture, VersionIsCachedUntilReset) {
  EXPECT_FALSE(Dlg::Is20SystemEnabled());
  ProvideInfo(true, 2);
  EXPECT_FALSE(Dlg::Is20SystemEnabled()) << "the resource is read once";

  Dlg::Enable20System(false);
  EXPECT_FALSE(Dlg::Is20SystemEnabled()) << "off never switches anything";
  Dlg::Enable20System(true);
  EXPECT_TRUE(Dlg::Is20SystemEnabled());

  Dlg::ResetSystemVersionCache();
  EXPECT_EQ(gDialogSystemVersion, -1);
  EXPECT_TRUE(Dlg::Is20SystemEnabled()) << "read again: the resource now holds 2";
}

TEST_F(DialogSystemInfoFixture, ResetAfterEnablingAnswersFromAMissingResourceAgain) {
  Dlg::Enable20System(true);
  EXPECT_TRUE(Dlg::Is20SystemEnabled());
  Dlg::ResetSystemVersionCache();
  EXPECT_FALSE(Dlg::Is20SystemEnabled());
}

TEST_F(DialogSystemInfoFixture, GlobalSetIsMadeOnceAndKept) {
  Handle<PropertySet> first = DialogManager::GetGlobalPropertySet();
  ASSERT_NE(first.Get(), nullptr);
  EXPECT_EQ(first.Get()->GetNumKeys(false), 0);
  EXPECT_EQ(DialogManager::GetGlobalPropertySet().Get(), first.Get());
  EXPECT_EQ(DialogManager::GetGlobalPropertySet().GetHandleObjectInfo(), first.GetHandleObjectInfo());
}

TEST_F(DialogSystemInfoFixture, ConflictCheckOfAMissingResourceChangesNothing) {
  AddFolder("data", {"present.d3dmesh"});
  EXPECT_FALSE(CheckResourceConflict(String("absent.d3dmesh")));
  EXPECT_EQ(Global().GetNumKeys(true), 0);

  Put<int32_t>(Global(), "conflict action", 3);
  EXPECT_FALSE(CheckResourceConflict(String("absent.d3dmesh")));
  EXPECT_EQ(Get<int32_t>(Global(), "conflict action"), 3);
  EXPECT_FALSE(Global().ExistKey(kApplyConflictToAllKey, true));
}

// For a resource that exists, by where "apply conflict to all" stands before
// the check: the conflict choice is reset unless the key is true.
TEST_F(DialogSystemInfoFixture, ConflictCheckOfAnExistingResourceResetsTheChoiceUnlessAppliedToAll) {
  enum Where { eAbsent, eOwn, eParent };
  const struct {
    Where where;
    bool applyToAll;
    bool kept;  // "conflict action" keeps its earlier value
  } cases[] = {
      {eAbsent, false, false}, {eOwn, false, false}, {eOwn, true, true}, {eParent, true, true}, {eParent, false, false},
  };
  AddFolder("data", {"present.d3dmesh"});
  int32_t row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(row);
    DialogManager::ReleaseGlobalPropertySet();  // a fresh global set per row
    PropertySet& global = Global();
    Put<int32_t>(global, "conflict action", 7);
    if (c.where == eOwn) Put<bool>(global, "apply conflict to all", c.applyToAll);
    if (c.where == eParent) {
      Handle<PropertySet> parent;
      PropertySet& p = MakeNamed(("conflict_parent_" + std::to_string(row) + ".prop").c_str(), &parent);
      Put<bool>(p, "apply conflict to all", c.applyToAll);
      ASSERT_TRUE(global.AddParent(parent, false, true, false, false));
    }

    EXPECT_TRUE(CheckResourceConflict(String("present.d3dmesh")));
    EXPECT_EQ(Get<int32_t>(global, "conflict action"), c.kept ? 7 : -1);
    EXPECT_EQ(Get<bool>(global, "apply conflict to all", true), c.applyToAll);
    if (!c.kept) {
      // Written into the global set itself, as false (not true).
      bool own = true;
      EXPECT_TRUE(global.GetKeyValue<bool>(kApplyConflictToAllKey, &own, 0));
      EXPECT_FALSE(own);
    }
    ++row;
  }
}

}  // namespace
