// Resource sets: mounting and unmounting their mappings, the preference
// mirror, the unload refusal and the re-resolution of handle records, over
// in-memory locations and the test resource type of the handle tests.
#include "resources/ResourcePatchSet.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "handles/HandleTable.h"
#include "handles/PropertySetTestSupport.h"
#include "meta/MetaMemberDescription.h"
#include "platform/program/GameEngine.h"
#include "support/ConsoleCapture.h"

namespace {

using hndtest::TestResource;
using loctest::FakeLocation;

// A fake folder that counts the memory calls a set makes when it mounts it
// directly under the master.
// It also counts the searches that ask it, and those made under a
// handle-table bucket lock (which must be none: asking a bundle location
// takes bucket locks of its own).
class CountingLocation : public FakeLocation {
 public:
  CountingLocation(const char* name, std::initializer_list<const char*> names) : FakeLocation(name, names) {}
  void LoadIntoMemory() override { ++mLoads; }
  void ReleaseMemory() override { ++mReleases; }
  bool HasResource(const Symbol& name) override {
    ++mSearches;
    if (HandleTable::IsBucketLockHeld()) ++mSearchesUnderLock;
    return FakeLocation::HasResource(name);
  }
  int32_t mLoads = 0;
  int32_t mReleases = 0;
  int32_t mSearches = 0;
  int32_t mSearchesUnderLock = 0;
};

using ActiveMap = Map<Symbol, int32_t>;

ActiveMap Active(std::initializer_list<std::pair<const char*, int32_t>> rows) {
  ActiveMap map;
  for (const auto& [name, priority] : rows) map[Symbol(name)] = priority;
  return map;
}

Set<Symbol> Names(std::initializer_list<const char*> names) {
  Set<Symbol> set;
  for (const char* name : names) set.insert(Symbol(name));
  return set;
}

class PatchSetTest : public proptest::PropertySetFixture {
 protected:
  void SetUp() override {
    proptest::PropertySetFixture::SetUp();
    mPrefs = &MakeNamed("prefs.prop");
    // The game data: "Base" under the master, and the logical "<Game>" above it.
    AddFolder("Base", {"a.hndres", "b.hndres"});
    mGame = new ResourceLogicalLocation(Symbol("<Game>"));
    Master()->AddChild(Symbol("Game"), 20, Ptr<ResourceLogicalLocation>(mGame));
    // The patch folders, mounted by no one yet.
    mPatch = new CountingLocation("PatchDir", {"a.hndres", "c.hndres"});
    mExtra = new CountingLocation("ExtraDir", {"d.hndres"});
  }
  void TearDown() override {
    ResourcePatchSet::DestroyAll();
    proptest::PropertySetFixture::TearDown();
  }

  static Ptr<ResourceLogicalLocation> Master() { return loctest::MasterLocation(); }
  static Ptr<ResourceConcreteLocation> Locate(const char* name) { return loctest::LocateName(name); }
  static ResourcePatchSet* MakeSet(const char* name, int32_t priority,
                                   std::initializer_list<std::pair<const char*, const char*>> entries) {
    auto* set = new ResourcePatchSet;
    set->SetName(Symbol(name));
    set->SetPriority(priority);
    for (const auto& [source, destination] : entries) set->AddSetData(Symbol(source), Symbol(destination));
    return set;
  }
  ActiveMap ActiveInPrefs() { return Get<ActiveMap>(*mPrefs, "Resource Active Sets"); }
  // The keys and priorities of a location's children, in child order.
  static std::vector<std::pair<Symbol, int32_t>> Children(ResourceLogicalLocation* location) {
    std::vector<std::pair<Symbol, int32_t>> out;
    for (int32_t i = 0; i < location->GetNumChildren(); ++i)
      out.emplace_back(location->GetChild(i).mKey, location->GetChild(i).mPriority);
    return out;
  }
  using Children_t = std::vector<std::pair<Symbol, int32_t>>;

  PropertySet* mPrefs = nullptr;
  ResourceLogicalLocation* mGame = nullptr;
  CountingLocation* mPatch = nullptr;
  CountingLocation* mExtra = nullptr;
};

TEST_F(PatchSetTest, PreferencesAreTheSetRegisteredAsPrefs) {
  EXPECT_EQ(GameEngine::GetPreferences().GetHandleObjectPointer(), mPrefs);
}

// Enabling attaches every mapping whose two locations exist under the set's
// name and priority (two mappings into one destination give two children;
// the master's sources are loaded into memory first) and mirrors the set in
// the preferences; disabling undoes all of it.
TEST_F(PatchSetTest, EnableMountsAndDisableUnmounts) {
  ResourcePatchSet* set = MakeSet("Patch", 5,
                                  {{"PatchDir", "<>"},
                                   {"Missing", "<>"},
                                   {"PatchDir", "<Nowhere>"},
                                   {"PatchDir", "<Game>"},
                                   {"ExtraDir", "<Game>"}});
  ASSERT_TRUE(set->Enable(false, false));
  EXPECT_TRUE(set->IsEnabled());
  EXPECT_EQ(Children(Master().get()),
            (Children_t{{Symbol("Game"), 20}, {Symbol("Patch"), 5}, {Symbol("Base"), 0}}));
  EXPECT_EQ(Master()->GetChild(1).mpLocation, mPatch);
  EXPECT_EQ(Children(mGame), (Children_t{{Symbol("Patch"), 5}, {Symbol("Patch"), 5}}));
  EXPECT_EQ(mGame->GetChild(1).mpLocation, mExtra);
  EXPECT_EQ(mPatch->mLoads, 1);
  EXPECT_EQ(mExtra->mLoads, 0);
  EXPECT_EQ(Locate("A.HNDRES"), mPatch);
  EXPECT_EQ(Locate("b.hndres")->GetName(), Symbol("Base"));
  EXPECT_EQ(ActiveInPrefs(), Active({{"Patch", 5}}));

  // Already enabled: nothing is attached again and the preferences are left alone.
  Put(*mPrefs, "Resource Active Sets", ActiveMap());
  EXPECT_TRUE(set->Enable(false, false));
  EXPECT_EQ(Master()->GetNumChildren(), 3);
  EXPECT_TRUE(ActiveInPrefs().empty());

  ASSERT_TRUE(set->Disable(false, nullptr));
  EXPECT_FALSE(set->IsEnabled());
  EXPECT_EQ(Children(Master().get()), (Children_t{{Symbol("Game"), 20}, {Symbol("Base"), 0}}));
  EXPECT_EQ(mGame->GetNumChildren(), 0);
  EXPECT_EQ(mPatch->mReleases, 1);
  EXPECT_EQ(mExtra->mReleases, 0);
  EXPECT_EQ(Locate("a.hndres")->GetName(), Symbol("Base"));
  EXPECT_EQ(ActiveInPrefs().count(Symbol("Patch")), 0u);
}

// The keys are read through the preferences' parents (a value of another
// type reads as empty) and written to the preferences' own keys; sticky sets
// are kept in "Resource Sticky Sets" as well.
TEST_F(PatchSetTest, PreferenceKeysReadThroughParents) {
  Handle<PropertySet> parentHandle;
  PropertySet& parent = MakeNamed("parent.prop", &parentHandle);
  Put(parent, "Resource Active Sets", Active({{"Older", 3}}));
  ASSERT_TRUE(mPrefs->AddParent(parentHandle, false, false, false, false));
  Put(*mPrefs, "Resource Sticky Sets", int32_t(7));

  ResourcePatchSet* set = MakeSet("Sticky", -2, {{"PatchDir", "<Game>"}});
  set->GetFlags() |= ResourcePatchSet::eFlag_Sticky;
  ASSERT_TRUE(set->Enable(false, false));
  EXPECT_EQ(ActiveInPrefs(), Active({{"Older", 3}, {"Sticky", -2}}));
  EXPECT_EQ(Get<ActiveMap>(parent, "Resource Active Sets"), Active({{"Older", 3}}));
  EXPECT_EQ(Get<Set<Symbol>>(*mPrefs, "Resource Sticky Sets"), Names({"Sticky"}));

  ASSERT_TRUE(set->Disable(false, nullptr));
  EXPECT_EQ(ActiveInPrefs(), Active({{"Older", 3}}));
  EXPECT_TRUE(Get<Set<Symbol>>(*mPrefs, "Resource Sticky Sets").empty());
}

// A loaded object of the set that cannot be unloaded makes Disable (and
// Enable with unloading first) refuse with no change, naming it, unless forced.
TEST_F(PatchSetTest, LockedObjectsRefuseUnlessForced) {
  ResourcePatchSet* set = MakeSet("Patch", 5, {{"PatchDir", "<>"}});
  Handle<TestResource> b(ResourceAddress("b.hndres"));
  ASSERT_NE(b.GetHandleObjectPointer(), nullptr);  // from Base; not the set's
  HandleLock<TestResource> a(Handle<TestResource>(ResourceAddress("a.hndres")));
  ASSERT_NE(a.GetHandleObjectPointer(), nullptr);
  EXPECT_EQ(a.GetLocation()->GetName(), Symbol("Base"));

  EXPECT_FALSE(set->Enable(true, false));
  EXPECT_FALSE(set->IsEnabled());
  EXPECT_EQ(Master()->GetNumChildren(), 2);
  ASSERT_TRUE(set->Enable(true, true));
  EXPECT_TRUE(a.IsLoadedFlag()) << "forced past the lock, the object stays";
  EXPECT_EQ(a.GetLocation(), mPatch) << "records found by name search again";

  DCArray<Symbol> failed;
  EXPECT_FALSE(set->Disable(false, &failed));
  ASSERT_EQ(failed.GetSize(), 1);
  EXPECT_EQ(failed[0], Symbol("a.hndres"));
  EXPECT_TRUE(set->IsEnabled());
  EXPECT_EQ(Locate("a.hndres"), mPatch);
  EXPECT_EQ(ActiveInPrefs().count(Symbol("Patch")), 1u);

  ASSERT_TRUE(set->Disable(true, nullptr));
  EXPECT_FALSE(set->IsEnabled());
  EXPECT_TRUE(a.IsLoadedFlag());
  EXPECT_TRUE(b.IsLoadedFlag()) << "objects that are not the set's are never unloaded";

  a = HandleBase();
  FrameCounters::AdvanceRenderFrame();
  Handle<TestResource> again(ResourceAddress("a.hndres"));
  EXPECT_TRUE(set->Enable(true, false));
  EXPECT_FALSE(again.IsLoadedFlag()) << "unlocked, it is unloaded before the set goes in";
}

// After a set is enabled a failed load is tried again and a record found by
// name takes the set's copy; after it is disabled the record finds the
// resource where it is left, never in the detached set.
TEST_F(PatchSetTest, HandleRecordsFollowTheSet) {
  Handle<TestResource> onlyInPatch(ResourceAddress("c.hndres"));
  EXPECT_EQ(onlyInPatch.GetHandleObjectPointer(), nullptr);
  EXPECT_TRUE(onlyInPatch.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eFlag_LoadFailed));
  Handle<TestResource> a(ResourceAddress("a.hndres"));
  ASSERT_NE(a.GetHandleObjectPointer(), nullptr);
  FrameCounters::AdvanceRenderFrame();

  ResourcePatchSet* set = MakeSet("Patch", 5, {{"PatchDir", "<>"}});
  ASSERT_TRUE(set->Enable(true, false));
  EXPECT_NE(onlyInPatch.GetHandleObjectPointer(), nullptr);
  EXPECT_EQ(onlyInPatch.GetLocation(), mPatch);
  EXPECT_FALSE(a.IsLoadedFlag());
  EXPECT_EQ(a.GetLocation(), mPatch);
  ASSERT_NE(a.GetHandleObjectPointer(), nullptr);

  FrameCounters::AdvanceRenderFrame();
  ASSERT_TRUE(set->Disable(false, nullptr));
  EXPECT_FALSE(a.IsLoadedFlag());
  EXPECT_FALSE(onlyInPatch.IsLoadedFlag());
  EXPECT_EQ(a.GetLocation()->GetName(), Symbol("Base"));
  EXPECT_EQ(onlyInPatch.GetLocation(), nullptr);
  ASSERT_NE(a.GetHandleObjectPointer(), nullptr);
  EXPECT_EQ(a.GetLocation()->GetName(), Symbol("Base"));
  // The records searched again after the handle table's walk, never under its locks.
  EXPECT_GT(mPatch->mSearches, 0);
  EXPECT_EQ(mPatch->mSearchesUnderLock, 0);
}

// Lookups over the global list and over a set's own sources.
TEST_F(PatchSetTest, FindCollectAndLocate) {
  ResourcePatchSet* first = MakeSet("Dup", 1, {{"Missing", "<Game>"}, {"PatchDir", "<Game>"}});
  ResourcePatchSet* second = MakeSet("Dup", 2, {});
  ResourcePatchSet* other = MakeSet("Other", 0, {});
  EXPECT_EQ(ResourcePatchSet::Find(Symbol("dup")), first);
  EXPECT_EQ(ResourcePatchSet::Find(Symbol("None")), nullptr);

  Set<Symbol> names;
  ResourcePatchSet::CollectNames(names, nullptr);
  EXPECT_EQ(names, Names({"Dup", "Other"}));
  names.clear();
  const String otherText = Symbol("Other").AsString();
  ResourcePatchSet::CollectNames(names, &otherText);
  EXPECT_EQ(names, Names({"Other"}));

  Map<Symbol, Ptr<ResourcePatchSet>> all;
  ResourcePatchSet::CollectAll(all, nullptr);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[Symbol("Dup")], second);
  EXPECT_EQ(all[Symbol("Other")], other);

  // Disabled or not, the set answers from its sources in entry order.
  EXPECT_EQ(first->LocateConcreteLocation(Symbol("c.hndres")), mPatch);
  EXPECT_EQ(first->LocateConcreteLocation(Symbol("b.hndres")), nullptr);
  ResourceAddress address;
  first->GetResourceAddress(address, Symbol("c.hndres"));
  EXPECT_EQ(address, mPatch->GetAddress().CreateChildAddress(Symbol("c.hndres")));
  first->GetResourceAddress(address, Symbol("b.hndres"));
  EXPECT_TRUE(address.IsEmpty());
  EXPECT_TRUE(first->UnloadResources(nullptr)) << "nothing of the set is loaded";
}

TEST_F(PatchSetTest, DumpDeliversEveryLineAtOnceAtLevelZero) {
  ResourcePatchSet* set = MakeSet("Patch", 1, {{"PatchDir", "<Game>"}});
  ConsoleCapture console;
  ConsoleBase::GetEngineConsole()->SetLevel(3);  // whatever another report left set
  set->Dump();
  // Delivered before any flush, each at level 0.
  std::vector<std::pair<std::string, int32_t>> lines;
  for (const ConsoleCapture::Line& line : console.Lines()) lines.emplace_back(line.mText, line.mLevel);
  auto text = [](const char* name) { return std::string(Symbol(name).AsCString()); };
  EXPECT_EQ(lines, (decltype(lines){{"Resource set " + text("Patch"), 0},
                                     {"  " + text("PatchDir") + " -> " + text("<Game>"), 0}}));
}

TEST(PatchSetData, DescribedMembersInOrder) {
  MetaClassDescription* d = GetTypeDescription<ResourcePatchSet::SetData>();
  EXPECT_EQ(MetaClassDescription::FindBySymbol(Symbol("ResourcePatchSet::SetData")), d);
  MetaMemberDescription* m = d->mpFirstMember;
  for (const char* name : {"mSrcLocation", "mDstLocation"}) {
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->mpName, name);
    EXPECT_EQ(m->mpMemberDesc, GetTypeDescription<Symbol>());
    m = m->mpNextMember;
  }
  EXPECT_EQ(m, nullptr);
}

}  // namespace
