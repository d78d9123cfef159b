// The node-dialog system's process-wide operations: the kind names scripts
// use, the callback lists and maps of the runtime, the default
// choice-presentation module, the link of the presentation properties and
// the switch when a script turns it on first.
#include <gtest/gtest.h>

#include <vector>

#include "dialog/DialogSystemInfo.h"
#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgManager.h"
#include "dialog/dlg/DlgChoicePresentation.h"
#include "text/language/LanguageResProxy.h"
#include "handles/PropertySetTestSupport.h"
#include "platform/EngineTestSupport.h"
#include "render/device/R7Texture.h"
#include "resources/LocationTestSupport.h"
#include "resources/ResourceDirectory.h"

namespace {

// Names must match in full apart from letter case; whatever does not match gives 20. The space
// counts: "choices child" is 22 but "choiceschild" is 20, and a trailing space is enough to miss.
TEST(DlgKindNames, NamesGiveTheirKindCodesWithoutRegardToCase) {
  const struct {
    const char* name;
    int32_t id;
  } cases[] = {
      {"choices", 1},      {"Conditional", 2},         {"CHORE", 3},          {"exchange", 4},
      {"exit", 5},         {"idle", 6},                {"jump", 7},           {"logic", 8},
      {"script", 9},       {"sequence", 10},           {"start", 11},         {"text", 12},
      {"wait", 13},        {"notes", 14},              {"cancel choices", 15}, {"Cancel CHOICES", 15},
      {"parallel", 16},    {"marker", 17},             {"StoryBoard", 18},    {"all", 21},
      {"ALL", 21},         {"choices child", 22},      {"Conditional Child", 23},
      // Anything else, near misses included.
      {"cancel_choices", 20}, {"", 20},                {"choice", 20},        {"choices ", 20},
      {"story board", 20},    {"choiceschild", 20},    {"alls", 20},
  };
  for (const auto& c : cases) EXPECT_EQ(Dlg::NodeClassIDFromName(String(c.name)), c.id) << '"' << c.name << '"';
}

// The lists are static and shared by the whole process, so this holds only as long as no test run
// earlier leaves a callback in them.
TEST(DlgCallbackStatics, AreEmptyBeforeAnyScriptAddsOne) {
  for (const Callbacks* list : {&DlgManager::sChoicesAvailableCallbacks, &DlgManager::sChoicesChangedCallbacks,
                                &DlgManager::sDialogBeginCallbacks, &DlgManager::sDialogEndCallbacks}) {
    EXPECT_TRUE(list->IsEmpty());
  }
  EXPECT_TRUE(DlgManager::sNodeBeginCallbacks.empty());
  EXPECT_TRUE(DlgManager::sNodeEndCallbacks.empty());
}

TEST(DlgDebuggingMode, StoresTheFlag) {
  EXPECT_FALSE(Dlg::GetDebuggingMode()) << "off at program start";
  Dlg::SetDebuggingMode(true);
  EXPECT_TRUE(Dlg::GetDebuggingMode());
  // The flag outlives the test. Leaving it on would change later tests and make the first check
  // here fail when the tests are repeated in one process.
  Dlg::SetDebuggingMode(false);
  EXPECT_FALSE(Dlg::GetDebuggingMode());
}

// The choice of dialog system is remembered for the whole process. The fixture forgets it before
// and after each test, so that no test inherits the decision of another.
class DlgSystemFixture : public proptest::PropertySetFixture {
 protected:
  void SetUp() override {
    proptest::PropertySetFixture::SetUp();
    Dlg::ResetSystemVersionCache();
  }
  void TearDown() override {
    Dlg::ResetSystemVersionCache();
    proptest::PropertySetFixture::TearDown();
  }
  static std::vector<PropertySet*> ParentsOf(PropertySet& set) {
    std::vector<PropertySet*> parents;
    // Collects the addresses of the parent sets, so comparisons are by identity: a different set
    // with equal keys would not pass.
    for (const Handle<PropertySet>& parent : set.mParentList) parents.push_back(parent.Get());
    return parents;
  }
};

TEST_F(DlgSystemFixture, EnablingBeforeAnyQueryNeverReadsTheProjectFile) {
  AddFolder("project", {"dialog_system_info.prop"});
  // The file asks for version 1, the old system. If the switch or the query read it, the check for
  // an enabled system would fail.
  Put<int32_t>(MakeNamed("dialog_system_info.prop"), "Dialog System Version", 1);
  Dlg::Enable20System(true);
  EXPECT_TRUE(Dlg::Is20SystemEnabled()) << "the file says off, but the switch was decided";
  EXPECT_EQ(gDialogSystemVersion, 2);
}

TEST_F(DlgSystemFixture, TheChoicePresentationModuleIsWrittenWithAnEmptyIconAndText) {
  loctest::ScratchFolder folder;
  Ptr<ResourceConcreteLocation> location =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<ModuleData>/"), folder.Sub(""), false);
  ASSERT_TRUE(location);
  ASSERT_TRUE(Dlg::WriteChoicePresentationModuleProps(location));
  PropertySet module;
  ASSERT_TRUE(enginetest::ReadPropFile(folder.Path() + "module_dlg_choice_presentation.prop", module));
  Handle<R7Texture> icon;
  ASSERT_TRUE(module.GetKeyValue<Handle<R7Texture>>(Symbol("Choice Icon"), &icon, 0));
  EXPECT_FALSE(icon.HasObjectName());
  LanguageResProxy text;
  // Starts from an id other than 0, so that the 0 checked below must have come from the file and
  // not from a fresh object.
  text.mID = 7;
  ASSERT_TRUE(module.GetKeyValue<LanguageResProxy>(Symbol("Choice Display Text"), &text, 0));
  EXPECT_EQ(text.mID, 0u) << "an empty line reference";
  // The icon and the text are the only keys written.
  EXPECT_EQ(module.GetNumKeys(false), 2);
}

// The preference names a set P: P becomes the module's only parent; no key,
// a value of another type or a handle to nothing leave the parents as they
// were.
TEST_F(DlgSystemFixture, PresentationPropertiesBecomeTheModulesOnlyParent) {
  Handle<PropertySet> older, look;
  MakeNamed("older_look.prop", &older);
  PropertySet& lookSet = MakeNamed("choice_look.prop", &look);
  PropertySet& module = MakeNamed("module_dlg_choice_presentation.prop");
  // Gives the module a parent to lose. Without it, a link that wrongly cleared the parents would
  // look the same as one that did nothing.
  ASSERT_TRUE(module.AddParent(older, false, true, false, false));

  PropertySet& preferences = MakeNamed("prefs.prop");
  // A valid set is passed in, yet nothing changes: the link follows the key in the preferences,
  // not this argument.
  Dlg::OnChoicePresentationPropertiesChanged(look);
  EXPECT_EQ(ParentsOf(module), std::vector<PropertySet*>{older.Get()}) << "no key: nothing changes";

  Put<int32_t>(preferences, "Choice Presentation Properties", 3);
  EXPECT_FALSE(LinkChoicePresentationProperties());
  EXPECT_EQ(ParentsOf(module), std::vector<PropertySet*>{older.Get()}) << "a value of another type";

  Put<Handle<PropertySet>>(preferences, "Choice Presentation Properties", Handle<PropertySet>());
  EXPECT_FALSE(LinkChoicePresentationProperties());
  EXPECT_EQ(ParentsOf(module), std::vector<PropertySet*>{older.Get()}) << "a handle to nothing";

  // Read from a parent of the preferences, as the project sets give it.
  Handle<PropertySet> project;
  Put<Handle<PropertySet>>(MakeNamed("project.prop", &project), "Choice Presentation Properties", look);
  // The empty handle stored above has to go first, because a key of the set itself hides the same
  // key of a parent.
  ASSERT_TRUE(preferences.RemoveKey(Symbol("Choice Presentation Properties")));
  ASSERT_TRUE(preferences.AddParent(project, false, true, false, false));
  Dlg::OnChoicePresentationPropertiesChanged(look);
  // The new parent replaces older_look.prop instead of joining it.
  EXPECT_EQ(ParentsOf(module), std::vector<PropertySet*>{&lookSet});
}

}  // namespace
