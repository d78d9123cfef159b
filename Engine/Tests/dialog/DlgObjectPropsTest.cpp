// The property sets of dialog objects: made on demand, copied without
// sharing, left out of the stored form and the checksum while empty, and
// linked to the project's property groups by category.
#include <gtest/gtest.h>

#include <vector>

#include "DlgTestOwners.h"
#include "dialog/dlg/DlgObjectProps.h"
#include "meta/MetaCrc.h"
#include "support/TypeTestSupport.h"
#include "text/language/LanguageResProxy.h"

namespace {

using dlgpropstest::DlgPropsFixture;
using dlgpropstest::ParentNames;
using dlgpropstest::TestChild;
using dlgpropstest::TestFolder;
using dlgpropstest::TestNode;
using typetest::StreamBytes;

// PutInt writes into a set directly, while GetInt also finds values that come from a parent set,
// which the group tests rely on. GetInt returns its fallback for a missing key; the default of -1
// is a value no test stores.
class DlgObjectPropsTest : public DlgPropsFixture {
 protected:
  static void PutInt(PropertySet& set, const char* key, int32_t value) {
    set.SetKeyValue<int32_t>(Symbol(key), &value, true);
  }
  static int32_t GetInt(PropertySet& set, const char* key, int32_t fallback = -1) {
    int32_t value = fallback;
    set.GetKeyValue<int32_t>(Symbol(key), &value, 1);
    return value;
  }
  // Each call starts from a fresh CRC32Info, so the results of two objects can be compared
  // directly.
  static uint32_t Crc(DlgObjectProps& props) {
    CRC32Info info;
    EXPECT_EQ(typetest::RunOp(props, eMetaOp_AddToCRC32, &info), 1);
    return info.mCrc;
  }
};

TEST_F(DlgObjectPropsTest, SetsAreMadeOnRequestAndTheirBitFollowsThem) {
  DlgObjectProps props;
  for (int32_t kind : DlgObjectProps::kKinds) {
    SCOPED_TRACE(kind);
    EXPECT_FALSE(props.HasProps(kind));
    EXPECT_EQ(props.FindProps(kind), nullptr) << "asking never creates";
    EXPECT_FALSE(props.HasProps(kind));
    PropertySet* made = props.GetProps(kind);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetNumKeys(true), 0);
    EXPECT_TRUE(props.HasProps(kind));
    EXPECT_EQ(props.GetProps(kind), made) << "the same set again";
  }
  // Each kind is one bit: user 1, production 2, extra 4. All three together give 7, and deleting
  // the production set leaves 5.
  EXPECT_EQ(props.mFlags.mFlags, 7u);
  props.DeleteProps(DlgObjectProps::eProductionProps);
  EXPECT_EQ(props.mFlags.mFlags, 5u);
  EXPECT_EQ(props.mpProductionProps, nullptr);
  props.DeleteAllProps();
  EXPECT_EQ(props.mFlags.mFlags, 0u);
  EXPECT_EQ(props.mpUserProps, nullptr);
  EXPECT_EQ(props.mpExtraProps, nullptr);
}

TEST_F(DlgObjectPropsTest, CopiesOwnSetsOfTheirOwn) {
  DlgObjectProps source;
  PutInt(*source.GetProps(DlgObjectProps::eUserProps), "Mood", 3);
  PutInt(*source.GetProps(DlgObjectProps::eExtraProps), "Extra", 4);

  DlgObjectProps copy(source);
  ASSERT_NE(copy.mpUserProps, nullptr);
  EXPECT_NE(copy.mpUserProps, source.mpUserProps);
  EXPECT_EQ(copy.mpProductionProps, nullptr);
  // 1 for the user set plus 4 for the extra set. The missing production set is not created by
  // copying.
  EXPECT_EQ(copy.mFlags.mFlags, 5u);
  // Changing the copy and then reading the source shows that the values are separate, not just the
  // pointers.
  PutInt(*copy.mpUserProps, "Mood", 9);
  EXPECT_EQ(GetInt(*source.mpUserProps, "Mood"), 3);

  // Through the description, as containers and property values copy it.
  MetaClassDescription* d = GetTypeDescription<DlgObjectProps>();
  // Raw storage on the stack: CopyConstruct builds the object in it and nothing destroys it
  // automatically. Hence the explicit Destroy below, and no Delete, because the memory was not
  // allocated.
  alignas(DlgObjectProps) unsigned char place[sizeof(DlgObjectProps)];
  d->CopyConstruct(place, &source);
  auto* described = reinterpret_cast<DlgObjectProps*>(place);
  EXPECT_NE(described->mpExtraProps, source.mpExtraProps);
  EXPECT_EQ(GetInt(*described->mpExtraProps, "Extra"), 4);
  d->Destroy(described);

  // CopyFrom without clearing keeps kinds the source does not have.
  DlgObjectProps target;
  PutInt(*target.GetProps(DlgObjectProps::eProductionProps), "Output Index", 7);
  // The target has kind 2 and the source has 1 and 4, so copying without clearing gives 7. With
  // clearing, kind 2 goes and 5 remains.
  target.CopyFrom(source, false);
  EXPECT_EQ(target.mFlags.mFlags, 7u);
  target.CopyFrom(source, true);
  EXPECT_EQ(target.mFlags.mFlags, 5u);
  // An assignment that deleted its own sets before reading the source would lose the values here,
  // since both sides are the same object.
  copy = copy;  // self-assignment keeps the sets
  EXPECT_EQ(GetInt(*copy.mpUserProps, "Mood"), 9);
}

TEST_F(DlgObjectPropsTest, EmptySetsAreLeftOutOfTheStoredFormButStayInMemory) {
  DlgObjectProps none;
  DlgObjectProps empty;
  for (int32_t kind : DlgObjectProps::kKinds) empty.GetProps(kind);
  // Kept to show that the very same set is back after the write, not a new empty one.
  PropertySet* user = empty.mpUserProps;

  const typetest::Bytes noneBytes = StreamBytes(typetest::WriteBinary(none));
  const typetest::Bytes emptyBytes = StreamBytes(typetest::WriteBinary(empty));
  // The stored flags must leave out the empty kinds as well. If 7 were written instead of 0, the
  // two streams would differ even though neither contains a set.
  EXPECT_EQ(emptyBytes, noneBytes) << "flags 0 and no sets";
  EXPECT_EQ(empty.mFlags.mFlags, 7u) << "the sets are put back after the write";
  EXPECT_EQ(empty.mpUserProps, user);
  EXPECT_EQ(Crc(empty), Crc(none));
  EXPECT_EQ(empty.mFlags.mFlags, 7u) << "and after the checksum";

  DlgObjectProps read;
  read.GetProps(DlgObjectProps::eExtraProps);  // a read replaces what was there
  EXPECT_EQ(typetest::ReadBinary(typetest::WriteBinary(empty), read), 1);
  EXPECT_EQ(read.mFlags.mFlags, 0u);
  EXPECT_EQ(read.mpExtraProps, nullptr);
}

TEST_F(DlgObjectPropsTest, OnlySetsWithKeysAreStoredInKindOrder) {
  DlgObjectProps mixed;
  PutInt(*mixed.GetProps(DlgObjectProps::eUserProps), "Mood", 3);
  // In memory the flags are now 1 + 2 = 3, but the stored form has to equal that of an object with
  // only the user set.
  mixed.GetProps(DlgObjectProps::eProductionProps);  // empty
  DlgObjectProps userOnly;
  PutInt(*userOnly.GetProps(DlgObjectProps::eUserProps), "Mood", 3);
  EXPECT_EQ(StreamBytes(typetest::WriteBinary(mixed)), StreamBytes(typetest::WriteBinary(userOnly)));
  DlgObjectProps none;
  EXPECT_NE(Crc(mixed), Crc(none));

  DlgObjectProps all;
  // The sets are made in the order 4, 1, 2. The bytes written again after the read must match the
  // first ones, so the order of creation must leave no trace in the stored form.
  PutInt(*all.GetProps(DlgObjectProps::eExtraProps), "Extra", 4);
  PutInt(*all.GetProps(DlgObjectProps::eUserProps), "Mood", 3);
  PutInt(*all.GetProps(DlgObjectProps::eProductionProps), "Output Index", 12);
  const Ptr<DataStream> first = typetest::WriteBinary(all);
  DlgObjectProps read;
  ASSERT_EQ(typetest::ReadBinary(first, read), 1);
  EXPECT_EQ(read.mFlags.mFlags, 7u);
  EXPECT_EQ(GetInt(*read.mpUserProps, "Mood"), 3);
  EXPECT_EQ(GetInt(*read.mpProductionProps, "Output Index"), 12);
  EXPECT_EQ(GetInt(*read.mpExtraProps, "Extra"), 4);
  EXPECT_EQ(StreamBytes(typetest::WriteBinary(read)), StreamBytes(first)) << "write, read, write: the same bytes";
  // Handing out a set's handle changes nothing stored.
  read.mpUserProps->GetHandleToSelf();
  EXPECT_EQ(StreamBytes(typetest::WriteBinary(read)), StreamBytes(first));
}

TEST_F(DlgObjectPropsTest, LanguageProxiesAreFoundThroughParentsButRemovedOnlyFromTheOwnSet) {
  using Proxy = LanguageResProxy;
  MetaClassDescription* proxyType = GetTypeDescription<Proxy>();
  Handle<PropertySet> parentHandle;
  PropertySet& parent = MakeNamed("lines.prop", &parentHandle);
  ASSERT_NE(parent.CreateKey(Symbol("Inherited Line"), proxyType), nullptr);
  DlgObjectProps props;
  PropertySet& user = *props.GetProps(DlgObjectProps::eUserProps);
  // Links the parent before collecting, so a proxy key that the user set does not hold itself can
  // still be reached through it.
  ASSERT_TRUE(user.AddParent(parentHandle, false, true, false, false));
  PutInt(user, "Mood", 3);
  ASSERT_NE(user.CreateKey(Symbol("Line"), proxyType), nullptr);
  PutInt(*props.GetProps(DlgObjectProps::eExtraProps), "Extra", 4);

  DCArray<Ptr<Proxy>> found;
  props.CollectLangResProxies(found);
  // One proxy comes from the user set and one from its parent. The integer keys "Mood" and "Extra"
  // are passed over because their type differs.
  ASSERT_EQ(found.GetSize(), 2);
  const Proxy* own = static_cast<Proxy*>(user.GetKeyValuePtr(Symbol("Line"), false));
  const Proxy* inherited = static_cast<Proxy*>(parent.GetKeyValuePtr(Symbol("Inherited Line"), false));
  // The order of the two is left open. Comparing addresses shows that the array refers to the
  // stored values themselves and not to copies.
  EXPECT_TRUE((found[0].get() == own && found[1].get() == inherited) ||
              (found[0].get() == inherited && found[1].get() == own));

  props.RemoveLangResProxyKeys(true);
  EXPECT_FALSE(user.ExistKey(Symbol("Line"), false));
  // Only keys that hold a proxy are removed; others in the same set stay.
  EXPECT_EQ(GetInt(user, "Mood"), 3);
  EXPECT_TRUE(parent.ExistKey(Symbol("Inherited Line"), false)) << "a parent's keys are not the object's";
  DCArray<Ptr<Proxy>> left;
  // Limited to the user kind. The inherited proxy is still found, so the removal touched neither
  // the parent's key nor the link to the parent.
  props.CollectLangResProxies(left, DlgObjectProps::eUserProps);
  ASSERT_EQ(left.GetSize(), 1);
  EXPECT_EQ(left[0].get(), inherited);
}

// --- Groups ----------------------------------------------------------------------------------

// Which categories reach which object.
struct MatchCase {
  int32_t mCategory;
  bool mNode;    // a Text node (12)
  bool mChild;   // a Case child (104)
  bool mFolder;
};

class DlgGroupMatching : public testing::TestWithParam<MatchCase> {};

TEST_P(DlgGroupMatching, ACategoryReachesItsObjects) {
  const MatchCase& c = GetParam();
  // The group is built by hand, so the matching rule is tested without settings or a map.
  DlgObjectPropsMap::GroupDefinition group;
  group.mGroupCat = c.mCategory;
  EXPECT_EQ(group.MatchesNode(12), c.mNode);
  EXPECT_EQ(group.MatchesChild(104), c.mChild);
  EXPECT_EQ(group.MatchesFolder(), c.mFolder);
}

// 1000 reaches everything, and 1001, 1002 and 1003 reach nodes, children and folders. Other
// numbers must equal the object's own id: 12 reaches the node and 104 the child, while 13 and 100
// reach nothing.
INSTANTIATE_TEST_SUITE_P(Categories, DlgGroupMatching,
                         testing::Values(MatchCase{1000, true, true, true}, MatchCase{1001, true, false, false},
                                         MatchCase{1002, false, true, false}, MatchCase{1003, false, false, true},
                                         MatchCase{12, true, false, false}, MatchCase{13, false, false, false},
                                         MatchCase{104, false, true, false}, MatchCase{100, false, false, false}));

TEST_F(DlgObjectPropsTest, ATextNodeReadBackTakesItsGroupsAsParentsInMapOrder) {
  // The first argument is the property kind and the second the category. Groups are added in mixed
  // order, so the expected parents show map order and not a sort by category or by name.
  AddGroup(1, 1002, "children.prop");
  // Each group stores its own category under "Shared", so the value read later tells which group
  // answered.
  PutInt(AddGroup(1, 12, "text.prop"), "Shared", 12);
  PutInt(AddGroup(1, 1000, "all.prop"), "Shared", 1000);
  AddGroup(1, 1003, "folders.prop");
  PutInt(AddGroup(1, 1001, "nodes.prop"), "Nodes", 1001);
  AddGroup(2, 1000, "production.prop");

  TestNode written;
  PutInt(*written.mDlgObjectProps.GetProps(DlgObjectProps::eUserProps), "Own", 1);
  TestNode read;
  // Nothing calls SyncGroupParents on this node: the groups are linked as part of reading.
  ASSERT_EQ(typetest::ReadBinary(typetest::WriteBinary(written), read), 1);
  PropertySet* user = read.mDlgObjectProps.FindProps(DlgObjectProps::eUserProps);
  ASSERT_NE(user, nullptr);
  // Of the five user groups, 12, 1000 and 1001 match a Text node, in the order they were added.
  // The child and folder groups are skipped, and the production group belongs to another kind.
  EXPECT_EQ(ParentNames(*user), (std::vector<Symbol>{Symbol("text.prop"), Symbol("all.prop"), Symbol("nodes.prop")}));
  EXPECT_EQ(GetInt(*user, "Shared"), 12) << "the first group in parent order wins";
  EXPECT_EQ(GetInt(*user, "Nodes"), 1001);
  EXPECT_EQ(read.mDlgObjectProps.FindProps(DlgObjectProps::eProductionProps), nullptr)
      << "only the user set is linked after a read";

  // Stored with its group parents: read back, linked once, written the same.
  written.SyncGroupParents(DlgObjectProps::eUserProps);
  const Ptr<DataStream> linked = typetest::WriteBinary(written);
  TestNode again;
  ASSERT_EQ(typetest::ReadBinary(linked, again), 1);
  PropertySet* againUser = again.mDlgObjectProps.FindProps(DlgObjectProps::eUserProps);
  ASSERT_NE(againUser, nullptr);
  EXPECT_EQ(ParentNames(*againUser), ParentNames(*user));
  EXPECT_EQ(StreamBytes(typetest::WriteBinary(again)), StreamBytes(linked));
}

TEST_F(DlgObjectPropsTest, SyncingLinksEachKindOfOwnerToItsGroupsOnly) {
  AddGroup(1, 1000, "all.prop");
  AddGroup(1, 1001, "nodes.prop");
  AddGroup(1, 1002, "children.prop");
  AddGroup(1, 1003, "folders.prop");
  AddGroup(1, 104, "cases.prop");
  AddGroup(1, 2, "conditionals.prop");
  TestNode node(2);
  TestChild child(104);
  TestFolder folder;
  // The loop sees only the shared base, so which groups apply has to come from each owner itself.
  for (DlgObjectPropsOwner* owner : std::vector<DlgObjectPropsOwner*>{&node, &child, &folder}) {
    owner->SyncGroupParents(DlgObjectProps::eUserProps);
    owner->SyncGroupParents(DlgObjectProps::eUserProps);  // again: no parent twice
  }
  // Parents keep map order, not order of precision: the general group comes first here because it
  // was added first. The child and the folder below start with it for the same reason.
  EXPECT_EQ(ParentNames(*node.mDlgObjectProps.FindProps(1)),
            (std::vector<Symbol>{Symbol("all.prop"), Symbol("nodes.prop"), Symbol("conditionals.prop")}));
  EXPECT_EQ(ParentNames(*child.mDlgObjectProps.FindProps(1)),
            (std::vector<Symbol>{Symbol("all.prop"), Symbol("children.prop"), Symbol("cases.prop")}));
  EXPECT_EQ(ParentNames(*folder.mDlgObjectProps.FindProps(1)),
            (std::vector<Symbol>{Symbol("all.prop"), Symbol("folders.prop")}));
}

TEST_F(DlgObjectPropsTest, SyncingWithNoMatchingGroupRemovesEveryParentAndMakesNoSet) {
  Handle<PropertySet> stranger;
  MakeNamed("stranger.prop", &stranger);
  // A group exists but does not match a node, which separates this case from having no groups at
  // all.
  AddGroup(1, 1003, "folders.prop");
  TestNode node;
  PropertySet* user = node.mDlgObjectProps.GetProps(DlgObjectProps::eUserProps);
  ASSERT_TRUE(user->AddParent(stranger, false, true, false, false));
  // The parent added by hand goes too: when no group matches, syncing empties the whole list and
  // not only the parents that came from groups.
  node.SyncGroupParents(DlgObjectProps::eUserProps);
  EXPECT_TRUE(user->mParentList.empty());

  // This node had no user set beforehand, and syncing must not leave an empty one behind.
  TestNode bare;
  bare.SyncGroupParents(DlgObjectProps::eUserProps);
  EXPECT_FALSE(bare.mDlgObjectProps.HasProps(DlgObjectProps::eUserProps));
}

TEST_F(DlgObjectPropsTest, WithoutSettingsNoObjectGetsGroups) {
  TestNode node;
  // No group is added beforehand, unlike in the other syncing tests, and the call must return
  // without making a set.
  node.SyncGroupParents(DlgObjectProps::eUserProps);
  EXPECT_FALSE(node.mDlgObjectProps.HasProps(DlgObjectProps::eUserProps));
}

TEST_F(DlgObjectPropsTest, ExtraPropertiesHaveNoGroupMap) {
  TestNode node;
  // Category 1000 matches every object, so the empty results below are due to kind 4 having no map
  // and not to a failed match.
  AddGroup(1, 1000, "all.prop");
  EXPECT_EQ(Settings().GetPropsMap(4), nullptr);
  node.SyncGroupParents(DlgObjectProps::eExtraProps);
  EXPECT_FALSE(node.mDlgObjectProps.HasProps(DlgObjectProps::eExtraProps));
  DCArray<Handle<PropertySet>> groups;
  node.GetGroupProps(DlgObjectProps::eExtraProps, groups);
  EXPECT_EQ(groups.GetSize(), 0);
  // The counterpart to the empty result: the same node and array, asked for the user kind, do
  // receive the group.
  node.GetGroupProps(DlgObjectProps::eUserProps, groups);
  EXPECT_EQ(groups.GetSize(), 1);
}

TEST_F(DlgObjectPropsTest, DescriptionsListTheirMembersAndOperations) {
  // Only mFlags is a listed member. The three sets are not, so copying and storing them cannot be
  // left to the member list and depends on the operations named here.
  typetest::ExpectDescriptionRow({GetTypeDescription<DlgObjectProps>(), "DlgObjectProps", nullptr, 0x8,
                                  {{"mFlags", 0x20, "Flags"}}, {74, 75, 15, 4}});
  typetest::ExpectDescriptionRow({GetTypeDescription<DlgObjectPropsOwner>(), "DlgObjectPropsOwner", nullptr, 0x8,
                                  {{"mDlgObjectProps", 0, "DlgObjectProps"}}, {74, 75}});
  MetaClassDescription* owner = GetTypeDescription<DlgObjectPropsOwner>();
  EXPECT_EQ(owner->New(), nullptr) << "abstract";
  // Operation 4 has to accept null data and succeed on an object that has no sets.
  EXPECT_EQ(typetest::RunOp(*std::make_unique<DlgObjectProps>(), 4, nullptr), 1);
}

}  // namespace
