#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourceLogicalLocation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "LocationTestSupport.h"

namespace {

using loctest::FakeLocation;
using loctest::LocationTest;

Ptr<ResourceLogicalLocation> NewLogical(const char* name) {
  return Ptr<ResourceLogicalLocation>(new ResourceLogicalLocation(Symbol(name)));
}

Ptr<ResourceConcreteLocation> NewFake(const char* name, std::initializer_list<const char*> names) {
  return Ptr<ResourceConcreteLocation>(new FakeLocation(name, names));
}

using ResourceLogicalLocationTest = LocationTest;
using ResourceConcreteLocationTest = LocationTest;

// Children answer highest priority first, equal priorities in the order they
// were attached, and a child is searched with all its descendants before its
// next sibling.
TEST_F(ResourceLogicalLocationTest, ChildOrderDecidesWhichLocationAnswers) {
  Ptr<ResourceLogicalLocation> root = NewLogical("<Root>");
  Ptr<ResourceConcreteLocation> low = NewFake("<Low>/", {"shared.txt", "low.txt"});
  Ptr<ResourceConcreteLocation> high = NewFake("<High>/", {"Shared.TXT"});
  Ptr<ResourceConcreteLocation> firstEqual = NewFake("<Eq1>/", {"eq.txt"});
  Ptr<ResourceConcreteLocation> secondEqual = NewFake("<Eq2>/", {"eq.txt", "deep.txt"});
  Ptr<ResourceLogicalLocation> branch = NewLogical("<Branch>");
  Ptr<ResourceConcreteLocation> deep = NewFake("<Deep>/", {"deep.txt"});
  branch->AddChild(Symbol("Deep"), -100000, deep);

  root->AddChild(Symbol("Low"), -8888, low);  // attached first, but lower
  root->AddChild(Symbol("High"), 10000, high);
  root->AddChild(Symbol("Eq"), 5, firstEqual);
  root->AddChild(Symbol("Eq"), 5, secondEqual);
  root->AddChild(Symbol("Branch"), 6, branch);

  EXPECT_EQ(root->FindConcreteLocation(Symbol("SHARED.txt")), high);
  EXPECT_EQ(root->FindConcreteLocation(Symbol("low.txt")), low);
  EXPECT_EQ(root->FindConcreteLocation(Symbol("eq.txt")), firstEqual);
  EXPECT_EQ(root->FindConcreteLocation(Symbol("deep.txt")), deep);  // priorities compare only among siblings
  EXPECT_EQ(root->FindConcreteLocation(Symbol("missing")), nullptr);
  EXPECT_EQ(root->GetResourceAddress(Symbol("shared.txt")), high->GetAddress().CreateChildAddress(Symbol("shared.txt")));

  const int32_t expectedOrder[] = {10000, 6, 5, 5, -8888};
  ASSERT_EQ(root->GetNumChildren(), 5);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(root->GetChild(i).mPriority, expectedOrder[i]);
  EXPECT_EQ(root->GetChild(2).mpLocation, firstEqual);
  EXPECT_EQ(root->GetChild(5).mpLocation, nullptr);
}

TEST_F(ResourceLogicalLocationTest, EmptyLocationAnswers) {
  Ptr<ResourceLogicalLocation> empty = NewLogical("<Empty>");
  ResourceAddressMap addresses;
  ResourceLocationMap locations;
  Set<Symbol> names;
  Set<String> strings;
  EXPECT_EQ(empty->FindConcreteLocation(Symbol("x")), nullptr);
  EXPECT_EQ(empty->GetResourceAddress(Symbol("x")), ResourceAddress::EmptyAddress);
  EXPECT_TRUE(empty->GetResourceAddresses(addresses, nullptr));
  EXPECT_TRUE(empty->GetResourceLocations(locations, nullptr));
  EXPECT_TRUE(empty->GetResourceNames(names, nullptr));
  EXPECT_TRUE(empty->GetResourceNameStrings(strings, nullptr));
  EXPECT_TRUE(addresses.empty() && locations.empty() && names.empty() && strings.empty());
}

// Collections ask every child; a name held in several places keeps the entry
// of the first place asked, and an entry already in the map stays.
TEST_F(ResourceLogicalLocationTest, CollectionsKeepTheFirstEntryPerName) {
  Ptr<ResourceLogicalLocation> root = NewLogical("<Root>");
  Ptr<ResourceConcreteLocation> low = NewFake("<Low>/", {"a.txt", "b.lua"});
  Ptr<ResourceConcreteLocation> high = NewFake("<High>/", {"A.TXT", "c.txt"});
  root->AddChild(Symbol("Low"), 1, low);
  root->AddChild(Symbol("High"), 2, high);

  ResourceAddressMap addresses;
  const ResourceAddress preset("/elsewhere/c.txt");
  addresses[Symbol("c.txt")] = preset;
  EXPECT_TRUE(root->GetResourceAddresses(addresses, nullptr));
  EXPECT_EQ(addresses.size(), 3u);
  EXPECT_EQ(addresses[Symbol("a.txt")], high->GetAddress().CreateChildAddress(Symbol("a.txt")));
  EXPECT_EQ(addresses[Symbol("b.lua")], low->GetAddress().CreateChildAddress(Symbol("b.lua")));
  EXPECT_EQ(addresses[Symbol("c.txt")], preset);

  ResourceLocationMap locations;
  const String mask("*.TXT");
  EXPECT_TRUE(root->GetResourceLocations(locations, &mask));
  EXPECT_EQ(locations.size(), 2u);
  EXPECT_EQ(locations[Symbol("a.txt")], high);
  EXPECT_EQ(locations[Symbol("c.txt")], high);

  Set<Symbol> names;
  EXPECT_TRUE(root->GetResourceNames(names, nullptr));
  EXPECT_EQ(names.size(), 3u);
  Set<String> strings;
  EXPECT_TRUE(root->GetResourceNameStrings(strings, nullptr));
  EXPECT_EQ(strings.size(), 4u);  // the text as each location spells it
  for (const char* text : {"A.TXT", "a.txt", "b.lua", "c.txt"}) EXPECT_EQ(strings.count(String(text)), 1u) << text;
}

TEST_F(ResourceLogicalLocationTest, RemoveChildNeedsKeyAndLocation) {
  Ptr<ResourceLogicalLocation> root = NewLogical("<Root>");
  Ptr<ResourceConcreteLocation> fake = NewFake("<F>/", {"x"});
  root->AddChild(Symbol("Set A"), 1, fake);
  root->AddChild(Symbol("Set A"), 0, fake);  // attached twice under one key
  root->RemoveChild(Symbol("Set B"), fake);
  EXPECT_EQ(root->GetNumChildren(), 2);
  root->RemoveChild(Symbol("Set A"), fake);
  ASSERT_EQ(root->GetNumChildren(), 1);
  EXPECT_EQ(root->GetChild(0).mPriority, 0);
  EXPECT_EQ(fake->GetRefCount(), 1);  // entries count the location as a logical one
  root->RemoveAllChildren();
  EXPECT_EQ(root->GetNumChildren(), 0);
  EXPECT_EQ(fake->GetRefCount(), 0);
}

TEST_F(ResourceLogicalLocationTest, FindAnswersTheNewestOfAName) {
  Ptr<ResourceLogicalLocation> older = NewLogical("<Same>");
  Ptr<ResourceLogicalLocation> newer = NewLogical("<same>");
  EXPECT_EQ(ResourceLogicalLocation::Find(Symbol("<SAME>")), newer);
  EXPECT_EQ(ResourceLogicalLocation::Find(Symbol("<other>")), nullptr);
  Ptr<ResourceConcreteLocation> concrete = NewFake("<Same>", {});
  EXPECT_EQ(ResourceLogicalLocation::Find(Symbol("<Same>")), concrete);  // concrete locations count too
}

TEST_F(ResourceLogicalLocationTest, MasterOperations) {
  Ptr<ResourceLogicalLocation> master;
  ResourceLogicalLocation::GetMaster(master);
  EXPECT_EQ(master, nullptr);
  EXPECT_FALSE(ResourceLogicalLocation::ResourceExists(Symbol("x")));

  ResourceLogicalLocation::CreateMaster();
  ResourceLogicalLocation::GetMaster(master);
  ASSERT_NE(master, nullptr);
  EXPECT_EQ(master->GetName(), Symbol("<>"));
  ResourceLogicalLocation::CreateMaster();  // a second call keeps the first
  EXPECT_EQ(Master(), master);

  Ptr<ResourceConcreteLocation> data = NewFake("<Data>/", {"boot.lua", "Scene.scene"});
  master->AddChild(Symbol("Data"), 0, data);
  const int32_t countBefore = data->GetConcreteRefCount();
  EXPECT_TRUE(ResourceLogicalLocation::ResourceExists(Symbol("scene.SCENE")));
  EXPECT_FALSE(ResourceLogicalLocation::ResourceExists(Symbol("missing.lua")));
  EXPECT_EQ(data->GetConcreteRefCount(), countBefore);  // no reference left behind
  EXPECT_EQ(Locate("boot.lua"), data);

  Set<Symbol> names;
  EXPECT_TRUE(ResourceLogicalLocation::GetAllResourceNames(names, String("*.lua")));
  EXPECT_EQ(names.size(), 1u);
  Set<String> strings;
  EXPECT_TRUE(ResourceLogicalLocation::GetAllResourceNameStrings(strings, String("*")));
  EXPECT_EQ(strings.size(), 2u);

  ResourceLogicalLocation::ForgetMaster();
  EXPECT_EQ(Master(), nullptr);
  EXPECT_EQ(ResourceLogicalLocation::Find(Symbol("<>")), master);  // forgotten, not deleted
}

TEST_F(ResourceConcreteLocationTest, RegistryFindsNewestByNameAndByAddress) {
  Ptr<ResourceConcreteLocation> older = NewFake("<Dup>/", {});
  FakeLocation* newerObject = new FakeLocation("<Dup>/", {});
  EXPECT_EQ(ResourceConcreteLocation::Find(Symbol("<Dup>/")), newerObject);
  EXPECT_EQ(ResourceConcreteLocation::FindByAddress(ResourceAddress("///fake/<Dup>/", eResourceAddressScheme_File)),
            newerObject);
  delete newerObject;
  EXPECT_EQ(ResourceConcreteLocation::Find(Symbol("<Dup>/")), older);
  EXPECT_EQ(ResourceConcreteLocation::Find(Symbol("<None>/")), nullptr);
  EXPECT_EQ(ResourceConcreteLocation::FindByAddress(ResourceAddress("/nowhere/")), nullptr);
}

TEST_F(ResourceConcreteLocationTest, ChildAnswersBeforeItsParentLocation) {
  Ptr<ResourceConcreteLocation> outer = NewFake("<Outer>/", {"x.txt", "outer.txt"});
  Ptr<ResourceConcreteLocation> inner = NewFake("<Inner>/", {"X.txt"});
  outer->AddChild(Symbol("Inner"), 0, inner);
  EXPECT_EQ(outer->FindConcreteLocation(Symbol("x.txt")), inner);
  EXPECT_EQ(outer->FindConcreteLocation(Symbol("outer.txt")), outer);
  // Own names: the children are asked first for addresses, never for strings.
  ResourceAddressMap addresses;
  outer->GetResourceAddresses(addresses, nullptr);
  EXPECT_EQ(addresses[Symbol("x.txt")], inner->GetAddress().CreateChildAddress(Symbol("x.txt")));
  Set<String> strings;
  outer->GetResourceNameStrings(strings, nullptr);
  EXPECT_EQ(strings.size(), 2u);
  EXPECT_EQ(strings.count(String("x.txt")), 1u);
}

TEST_F(ResourceConcreteLocationTest, CreateResourceOnReadOnlyKindIsNull) {
  Ptr<ResourceConcreteLocation> fake = NewFake("<RO>/", {});
  EXPECT_EQ(fake->CreateResource(String("new.txt"), eResourceAccess_Write), nullptr);
  EXPECT_FALSE(fake->CheckResource(Symbol("x")));
  EXPECT_FALSE(fake->CheckResourcePair(Symbol("x"), Symbol("y")));
}

TEST_F(ResourceConcreteLocationTest, DefaultLocationHoldsOneReference) {
  Ptr<ResourceConcreteLocation> first = NewFake("<A>/", {});
  Ptr<ResourceConcreteLocation> second = NewFake("<B>/", {});
  ResourceConcreteLocation::SetDefault(first);
  EXPECT_EQ(first->GetConcreteRefCount(), 2);
  ResourceConcreteLocation::SetDefault(second);
  EXPECT_EQ(first->GetConcreteRefCount(), 1);
  EXPECT_EQ(second->GetConcreteRefCount(), 2);
  // ShutdownAll (in TearDown) releases the stored default before deleting.
}

// Locator and logical addresses resolve through the tree to the concrete
// location's own address, and the root address leads back to the location.
TEST_F(ResourceConcreteLocationTest, AddressesResolveThroughTheTree) {
  ResourceLogicalLocation::CreateMaster();
  Ptr<ResourceConcreteLocation> data = NewFake("<Data>/", {"prefs.prop"});
  Master()->AddChild(Symbol("Data"), 0, data);
  const ResourceAddress folder = data->GetAddress();

  const ResourceAddress expected = folder.CreateChildAddress(Symbol("prefs.prop"));
  EXPECT_EQ(ResourceAddress("Prefs.prop").ResolveToConcrete(), expected);
  EXPECT_EQ(ResourceAddress("logical:<Data>/prefs.prop").ResolveToConcrete(), expected);
  EXPECT_EQ(ResourceAddress("logical:<Data>/").ResolveToConcrete(), folder);
  EXPECT_EQ(ResourceAddress::CreateFromURL(String("prefs.prop"), eResourceAddressScheme_Locator, true), expected);
  EXPECT_EQ(ResourceAddress("prefs.prop").GetRootAddress(), ResourceAddress::Intern(folder));
  EXPECT_EQ(ResourceConcreteLocation::FindByAddress(*ResourceAddress("prefs.prop").GetRootAddress()), data);

  // Nothing holds these: empty results.
  EXPECT_EQ(ResourceAddress("missing.prop").ResolveToConcrete(), ResourceAddress::EmptyAddress);
  EXPECT_EQ(ResourceAddress("missing.prop").GetRootAddress(), &ResourceAddress::EmptyAddress);
  EXPECT_EQ(ResourceAddress("logical:<Nowhere>/x").ResolveToConcrete(), ResourceAddress::EmptyAddress);
  // An archive member whose archive is found through the tree keeps its scheme.
  const ResourceAddress member("kvarch:prefs.prop!inner.txt");
  const ResourceAddress resolved = member.ResolveToConcrete();
  EXPECT_EQ(resolved.GetScheme(), eResourceAddressScheme_KVArch);
  ASSERT_NE(resolved.GetParent(), nullptr);
  EXPECT_EQ(*resolved.GetParent(), expected.CreateContainerAddress(eResourceAddressScheme_KVArch));
}

// Load workers search the tree while the main thread attaches and removes
// children; the searches must always see a whole child list.
TEST_F(ResourceLogicalLocationTest, LookupsRunBesideChildChanges) {
  ResourceLogicalLocation::CreateMaster();
  Ptr<ResourceLogicalLocation> master = Master();
  Ptr<ResourceConcreteLocation> stable = NewFake("<Stable>/", {"always.txt"});
  master->AddChild(Symbol("Stable"), -1, stable);
  std::vector<Ptr<ResourceConcreteLocation>> changing;
  for (int i = 0; i < 16; ++i) changing.push_back(NewFake("<Changing>/", {"sometimes.txt"}));

  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&] {
      while (!stop.load()) {
        Ptr<ResourceConcreteLocation> found;
        ResourceLogicalLocation::LocateConcreteLocation(Symbol("always.txt"), found);
        if (found != stable) failures.fetch_add(1);
        ResourceLogicalLocation::LocateConcreteLocation(Symbol("sometimes.txt"), found);
      }
    });
  }
  for (int round = 0; round < 2000; ++round) {
    const Ptr<ResourceConcreteLocation>& location = changing[round % changing.size()];
    master->AddChild(Symbol("Set"), round % 7, location);
    if (round % 3 == 0) master->RemoveChild(Symbol("Set"), changing[(round / 3) % changing.size()]);
  }
  stop.store(true);
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
