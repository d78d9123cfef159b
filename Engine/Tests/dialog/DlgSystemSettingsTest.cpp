// The project's property groups of dialog objects: the group map's ids,
// order and stored form, the settings resource, and the dialog module's
// default property files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DlgTestOwners.h"
#include "platform/EngineTestSupport.h"
#include "resources/ResourceDirectory.h"
#include "support/TypeTestSupport.h"

namespace {

using dlgpropstest::DlgPropsFixture;
using Group = DlgObjectPropsMap::GroupDefinition;

// Adds to the property fixture a way to fill a group map with named sets, and two views of a map,
// by id and by set name, so that a whole order can be compared at once.
class DlgSystemSettingsTest : public DlgPropsFixture {
 protected:
  // A group of `map` with the named set's handle.
  Group& Add(DlgObjectPropsMap& map, const char* name, int32_t category = 1000) {
    // The named set is made first, so that the group's handle has an existing set to refer to. The
    // returned group belongs to the map: tests change its id or version through the reference, and
    // it must not be used after the group is removed.
    Handle<PropertySet> handle;
    MakeNamed(name, &handle);
    Group* group = map.AddGroupDefinition();
    EXPECT_NE(group, nullptr);
    group->mGroupCat = category;
    group->mhProps = handle;
    return *group;
  }
  static std::vector<int32_t> Ids(const DlgObjectPropsMap& map) {
    std::vector<int32_t> ids;
    for (const Ptr<Group>& g : map.mGroupDefinitions) ids.push_back(g->miUniqueID);
    return ids;
  }
  static std::vector<Symbol> Names(const DlgObjectPropsMap& map) {
    std::vector<Symbol> names;
    for (const Ptr<Group>& g : map.mGroupDefinitions) names.push_back(g->mhProps.GetObjectName());
    return names;
  }
};

// Ids count up from 1 and belong to the group, not to its place in the list. Removing id 2 from 1,
// 2, 3, 4 closes the gap in the list but leaves the ids 1, 3, 4, so a stored id keeps naming the
// same group.
TEST_F(DlgSystemSettingsTest, GroupsTakeTheGeneratorsIdsAndCloseGapsWhenRemoved) {
  DlgObjectPropsMap map;
  for (int i = 0; i < 4; ++i) map.AddGroupDefinition();
  EXPECT_EQ(Ids(map), (std::vector<int32_t>{1, 2, 3, 4}));
  const Group* fresh = map.FindGroupDefinition(1);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->mGroupCat, 1000);
  EXPECT_EQ(fresh->mVer, 2);
  EXPECT_EQ(fresh->mhProps.GetObjectName(), Symbol::EmptySymbol);
  // A group made on its own has no id yet; the map gives it one when it adds it.
  EXPECT_EQ(Group().miUniqueID, -1);

  map.RemoveGroupDefinition(2);
  map.RemoveGroupDefinition(99);  // none: nothing changes
  EXPECT_EQ(Ids(map), (std::vector<int32_t>{1, 3, 4}));
  EXPECT_EQ(map.FindGroupDefinition(2), nullptr);
  map.Clear();
  EXPECT_EQ(map.GetGroupCount(), 0);
  EXPECT_EQ(map.AddGroupDefinition()->miUniqueID, 1) << "a clear restarts the ids";
}

TEST_F(DlgSystemSettingsTest, CopiesOwnGroupsOfTheirOwnAndContinueAfterTheLargestId) {
  DlgObjectPropsMap source;
  Add(source, "b.prop", 1001).mVer = 5;
  Add(source, "a.prop", 104);
  // Id 1 goes before the third group is added. That group still gets 3, not the freed 1, so the
  // copy below starts with a gap at the front.
  source.RemoveGroupDefinition(1);
  Add(source, "c.prop", 1003);  // ids 2 and 3 remain
  DlgObjectPropsMap copy(source);
  ASSERT_EQ(Ids(copy), (std::vector<int32_t>{2, 3}));
  // The copy has group objects of its own, so a change to one map's group does not show in the
  // other. The handles inside still name the same property sets.
  EXPECT_NE(copy.mGroupDefinitions[0].get(), source.mGroupDefinitions[0].get());
  EXPECT_EQ(copy.mGroupDefinitions[0]->mGroupCat, 104);
  EXPECT_EQ(copy.mGroupDefinitions[1]->mhProps, source.mGroupDefinitions[1]->mhProps);
  EXPECT_EQ(copy.AddGroupDefinition()->miUniqueID, 4) << "never an id the copy already holds";
  // Assignment replaces what the copy held: the group with id 4 added just above is gone.
  copy = source;
  EXPECT_EQ(Ids(copy), (std::vector<int32_t>{2, 3}));
}

TEST_F(DlgSystemSettingsTest, AMapIsWrittenAndLeftInTheOrderOfItsSetNames) {
  DlgObjectPropsMap map;
  const char* const names[] = {"zeta.prop", "alpha.prop", "mid.prop", "alpha.prop", "omega.prop"};
  for (const char* name : names) {
    Handle<PropertySet> handle{ResourceAddress(name)};  // two groups share one set
    Group* group = map.AddGroupDefinition();
    group->mhProps = handle;
  }
  // Clears the handle of zeta.prop, id 1. The map now holds an empty name, alpha twice under ids 2
  // and 4, mid and omega.
  map.mGroupDefinitions[0]->mhProps.Clear();  // an empty handle sorts first
  std::vector<std::pair<Symbol, int32_t>> expected;
  for (const Ptr<Group>& g : map.mGroupDefinitions) expected.emplace_back(g->mhProps.GetObjectName(), g->miUniqueID);
  // Groups are ordered by the CRC of the set name, not by its letters. The sort has to be stable,
  // as the two alpha groups have equal keys and must stay in the order 2, 4.
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto& a, const auto& b) { return a.first.GetCRC() < b.first.GetCRC(); });
  ASSERT_NE(Ids(map), std::vector<int32_t>({expected[0].second, expected[1].second, expected[2].second,
                                             expected[3].second, expected[4].second}))
      << "the insertion order must differ from the name order for this test";

  // Writing sorts the map itself and not just the stored bytes, so the map is looked at again
  // after this call.
  const Ptr<DataStream> data = typetest::WriteBinary(map);
  std::vector<std::pair<Symbol, int32_t>> inMemory;
  for (const Ptr<Group>& g : map.mGroupDefinitions) inMemory.emplace_back(g->mhProps.GetObjectName(), g->miUniqueID);
  EXPECT_EQ(inMemory, expected) << "every group kept, duplicates in their old order";
  // The next id does not depend on the new order: five groups were added, so it is 6 whichever
  // group now stands last. This group comes after the write and is not in the data read below.
  EXPECT_EQ(map.AddGroupDefinition()->miUniqueID, 6);

  DlgObjectPropsMap read;
  read.AddGroupDefinition();  // a read replaces what was there
  ASSERT_EQ(typetest::ReadBinary(data, read), 1);
  // Five and not six: the group added before the read has been dropped.
  EXPECT_EQ(read.GetGroupCount(), 5);
  EXPECT_EQ(Names(read)[4], expected[4].first);
  EXPECT_EQ(read.mGroupDefinitions[2]->miUniqueID, expected[2].second);
}

TEST_F(DlgSystemSettingsTest, AStoredGroupWithoutIdGetsOneAfterTheLargestStoredId) {
  DlgObjectPropsMap map;
  Add(map, "a.prop", 1001).miUniqueID = 9;
  // Takes back the id that Add has just given, to store a group without one. On reading, the
  // largest stored id is 9, so this group gets 10 and the next new one 11.
  Add(map, "b.prop", 12).miUniqueID = Group::kNoID;
  Add(map, "c.prop", 1003).miUniqueID = 5;
  DlgObjectPropsMap read;
  ASSERT_EQ(typetest::ReadBinary(typetest::WriteBinary(map), read), 1);
  // The checks by index also need the three names to sort as a, b, c by CRC when the map is
  // written. Other names could change the order.
  EXPECT_EQ(Ids(read), (std::vector<int32_t>{9, 10, 5})) << "stored ids stay; the missing one follows the largest";
  EXPECT_EQ(read.mGroupDefinitions[1]->mGroupCat, 12);
  EXPECT_EQ(read.mGroupDefinitions[1]->mVer, 2);
  EXPECT_EQ(read.AddGroupDefinition()->miUniqueID, 11);
}

TEST_F(DlgSystemSettingsTest, ACountBeyondTheBytesLeftIsRefused) {
  // The data holds nothing but the count itself. A negative count, one larger than the bytes that
  // follow and the largest int32 must all make the read fail and leave the map empty.
  for (int32_t count : {-1, 1000, 0x7FFFFFFF}) {
    SCOPED_TRACE(count);
    DlgObjectPropsMap read;
    EXPECT_EQ(typetest::ReadBinary(typetest::WriteBinary(count), read), 0);
    EXPECT_EQ(read.GetGroupCount(), 0);
  }
}

TEST_F(DlgSystemSettingsTest, NewSettingsGroupTheChoicePresentationModuleForChildrenOnceAsked) {
  DlgSystemSettings plain;
  EXPECT_EQ(plain.mPropsMapUser.GetGroupCount(), 0) << "nothing has asked for the module";

  // Has to stand between the two settings objects: the first is built before anything names the
  // module and stays empty, the second is built afterwards and gets the group.
  const Handle<PropertySet> module{ResourceAddress("module_dlg_choice_presentation.prop")};
  DlgSystemSettings settings;
  ASSERT_EQ(settings.mPropsMapUser.GetGroupCount(), 1);
  const Group& group = *settings.mPropsMapUser.mGroupDefinitions[0];
  EXPECT_EQ(group.miUniqueID, 1);
  EXPECT_EQ(group.mGroupCat, 1002);
  EXPECT_EQ(group.mhProps, module);
  EXPECT_EQ(settings.mPropsMapProduction.GetGroupCount(), 0);
  EXPECT_EQ(settings.GetPropsMap(1), &settings.mPropsMapUser);
  EXPECT_EQ(settings.GetPropsMap(2), &settings.mPropsMapProduction);
  // Of the numbers tried, only 1 and 2 name a map; 0 and 4 give null, so a caller has to check the
  // result.
  EXPECT_EQ(settings.GetPropsMap(4), nullptr);
  EXPECT_EQ(settings.GetPropsMap(0), nullptr);
}

TEST_F(DlgSystemSettingsTest, SettingsRoundTripAndClear) {
  DlgSystemSettings& settings = Settings();
  Add(settings.mPropsMapUser, "user.prop", 1001);
  Add(settings.mPropsMapProduction, "production.prop", 17).mVer = 3;
  const Ptr<DataStream> data = typetest::WriteBinary(settings);
  DlgSystemSettings read;
  ASSERT_EQ(typetest::ReadBinary(data, read), 1);
  ASSERT_EQ(read.mPropsMapProduction.GetGroupCount(), 1);
  EXPECT_EQ(read.mPropsMapProduction.mGroupDefinitions[0]->mGroupCat, 17);
  EXPECT_EQ(read.mPropsMapProduction.mGroupDefinitions[0]->mVer, 3);
  EXPECT_EQ(Names(read.mPropsMapUser), std::vector<Symbol>{Symbol("user.prop")});
  // Writing what was read gives the same bytes, which also covers fields not compared one by one
  // above.
  EXPECT_EQ(typetest::StreamBytes(typetest::WriteBinary(read)), typetest::StreamBytes(data));

  EXPECT_EQ(GetDlgSystemSettings().Get(), &settings);
  // Empties the shared settings object in place: the reference taken at the start still names it,
  // and ids start again from 1.
  ClearDlgSystemSettings();
  EXPECT_EQ(settings.mPropsMapUser.GetGroupCount(), 0);
  EXPECT_EQ(settings.mPropsMapProduction.GetGroupCount(), 0);
  EXPECT_EQ(settings.mPropsMapUser.AddGroupDefinition()->miUniqueID, 1);
}

TEST_F(DlgSystemSettingsTest, DescriptionsListTheirMembersAndOperations) {
  typetest::ExpectDescriptionRow({GetTypeDescription<Group>(), "DlgObjectPropsMap::GroupDefinition", nullptr, 0x8,
                                  {{"Baseclass_UID::Owner", 0x10, "UID::Owner"},
                                   {"mGroupCat", 0x20, "int32"},
                                   {"mVer", 0x20, "int32"},
                                   {"mhProps", 0x20, "Handle<PropertySet>"}},
                                  {74, 4}});
  typetest::ExpectDescriptionRow({GetTypeDescription<DlgObjectPropsMap>(), "DlgObjectPropsMap", nullptr, 0, {}, {74}});
  // The extension given here is the one at the end of the settings resource's fixed name,
  // dialog_system_settings.dss.
  typetest::ExpectDescriptionRow({GetTypeDescription<DlgSystemSettings>(), "DlgSystemSettings", "dss", 0,
                                  {{"mPropsMapUser", 0, "DlgObjectPropsMap"},
                                   {"mPropsMapProduction", 0, "DlgObjectPropsMap"}},
                                  {}});
}

TEST_F(DlgSystemSettingsTest, TheModuleWriterCreatesMissingFilesAndWritesTheDefaults) {
  loctest::ScratchFolder folder;
  const std::string path = folder.MakeFolder("modules");
  PropertySet existing;
  const int32_t kept = 5;
  existing.SetKeyValue<int32_t>(Symbol("Kept"), &kept, true);
  ASSERT_TRUE(enginetest::WritePropFile(path + "module_dlgProps_Text.prop", existing));
  // The same set is used again, so the Output Index file starts with two keys, Kept and Output
  // Index, while the Text file written before has only Kept.
  existing.SetKeyValue<int32_t>(Symbol("Output Index"), &kept, true);
  ASSERT_TRUE(enginetest::WritePropFile(path + "module_dlgProps_OutputIndex.prop", existing));
  Ptr<ResourceConcreteLocation> location =
      ResourceConcreteLocation_Directory::FindOrCreate(Symbol("<DlgModules>/"), String(path.c_str()), false);
  ASSERT_TRUE(location);

  ASSERT_TRUE(WriteDialogModuleProps(location));
  for (const String& name : DlgSystemNames::kModulePropsFiles) {
    SCOPED_TRACE(name.c_str());
    PropertySet stored;
    ASSERT_TRUE(enginetest::ReadPropFile(path + name.c_str(), stored));
    const bool text = std::string(name.c_str()) == "module_dlgProps_Text.prop";
    // Only the Text file was there beforehand and keeps its one key. The other 27 are created
    // without keys.
    EXPECT_EQ(stored.GetNumKeys(false), text ? 1 : 0) << "an existing file is left as it was";
  }
  PropertySet scriptOutput, outputIndex, outdated;
  ASSERT_TRUE(enginetest::ReadPropFile(path + "module_dlgProps_ScriptOutput.prop", scriptOutput));
  ASSERT_TRUE(enginetest::ReadPropFile(path + "module_dlgProps_OutputIndex.prop", outputIndex));
  ASSERT_TRUE(enginetest::ReadPropFile(path + "module_dlgProps_OutdatedChore.prop", outdated));
  // The last argument is the opposite of the expected value, so this check cannot pass on that
  // argument alone. The two checks on the outdated set do the same with true.
  EXPECT_EQ(enginetest::GetKey<bool>(scriptOutput, "Include In Script Output", false), true);
  EXPECT_EQ(scriptOutput.GetNumKeys(false), 1);
  EXPECT_EQ(enginetest::GetKey<int32_t>(outputIndex, "Output Index"), 5) << "merged into the existing file";
  EXPECT_EQ(enginetest::GetKey<int32_t>(outputIndex, "Kept"), 5);
  EXPECT_EQ(enginetest::GetKey<bool>(outdated, "Chore Out Of Date", true), false);
  EXPECT_EQ(enginetest::GetKey<bool>(outdated, "Recently Updated", true), false);
  EXPECT_EQ(outdated.GetNumKeys(false), 2);
}

}  // namespace
