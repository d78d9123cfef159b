// Test support for the handle tests: two small resource types whose load
// operations read from a fake location tree, a type whose load fails after
// creating its object, a simulated memory budget that counts the live test
// objects, and a fixture that builds and tears down the handle table, the
// object cache and the location tree.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>

#include "handles/Handle.h"
#include "handles/HandleDescriptions.h"
#include "meta/MetaResource.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "resources/LocationTestSupport.h"

namespace hndtest {

constexpr uint32_t kObjectBytes = 1024 * 1024;  // every test object "weighs" 1 MiB

// The simulated heap: a budget and the bytes of the live test objects.
struct SimulatedMemory {
  uint32_t mBudget = 100 * kObjectBytes;
  std::atomic<int64_t> mUsed{0};
};
inline SimulatedMemory gMemory;

inline std::atomic<int32_t> gLoads{0};     // load operations run (mode 2)
inline std::atomic<int32_t> gLive{0};      // live objects of every test type

struct TestResource {
  TestResource() { ++gLive; gMemory.mUsed += kObjectBytes; }
  ~TestResource() { --gLive; gMemory.mUsed -= kObjectBytes; }
  int32_t mValue = 7;
};
struct OtherResource : TestResource {};
struct BrokenResource : TestResource {};  // its load creates the object, then fails

// Loads any name that a location holds; the object's size is kObjectBytes.
template <class T>
int32_t LoadFromFakeTree(void*, MetaClassDescription* type, MetaMemberDescription*, void* userData) {
  LoadRequest& r = *static_cast<LoadRequest*>(userData);
  if (!r.mpLocation) ResourceLogicalLocation::LocateConcreteLocation(r.mName, r.mpLocation);
  const bool found = r.mpLocation && r.mpLocation->HasResource(r.mName);
  if (r.mMode == LoadRequest::eMode_Query) {
    r.mbResult = found;
    return 1;
  }
  if (r.mMode != LoadRequest::eMode_Load) return found ? 1 : 0;
  ++gLoads;
  if (!found) return 0;
  r.mpObject = type->New();
  r.mSize = kObjectBytes;
  return std::is_same_v<T, BrokenResource> ? 0 : 1;
}

}  // namespace hndtest

template <> struct MetaTypeName<hndtest::TestResource> { static constexpr MetaName kName{"HndTestResource"}; };
template <> struct MetaTypeName<hndtest::OtherResource> { static constexpr MetaName kName{"HndOtherResource"}; };
template <> struct MetaTypeName<hndtest::BrokenResource> { static constexpr MetaName kName{"HndBrokenResource"}; };

template <class T>
struct HndTestBuilder {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaOperationDescription sOps[1];
    MetaOperationList(d, sOps).Add(eMetaOp_Load, &hndtest::LoadFromFakeTree<T>);
  }
};
template <> struct MetaBuilder<hndtest::TestResource> : HndTestBuilder<hndtest::TestResource> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    d.mpExt = "hndres";
    HndTestBuilder<hndtest::TestResource>::BuildTypeDescription(d);
  }
};
template <> struct MetaBuilder<hndtest::OtherResource> : HndTestBuilder<hndtest::OtherResource> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    d.mpExt = "hndother";
    HndTestBuilder<hndtest::OtherResource>::BuildTypeDescription(d);
  }
};
template <> struct MetaBuilder<hndtest::BrokenResource> : HndTestBuilder<hndtest::BrokenResource> {};

namespace hndtest {

// Every test starts with an empty table, a fresh cache reading the simulated
// memory, and a master location with one fake folder holding the given names.
class HandleFixture : public testing::Test {
 protected:
  void SetUp() override {
    gLoads = 0;
    gMemory.mBudget = 100 * kObjectBytes;
    ResourceLogicalLocation::CreateMaster();
    HandleTable::CreateHandleTable();
    ObjectCacheManager* cache = ObjectCacheManager::Create();
    ObjectCacheManager::MemorySource source;
    source.mpGetBudget = [](void*) { return gMemory.mBudget; };
    source.mpGetUsed = [](void*) { return static_cast<uint64_t>(gMemory.mUsed.load()); };
    cache->SetMemorySource(source);
  }

  void TearDown() override {
    if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->Shutdown();
    HandleTable::DestroyHandleTable();
    ResourceLogicalLocation::ShutdownAll();
    EXPECT_EQ(gLive.load(), 0) << "test objects leaked";
  }

  // A fake folder holding names, attached under the master location.
  void AddFolder(const char* name, std::initializer_list<const char*> names, int32_t priority = 0) {
    Ptr<ResourceLogicalLocation> master;
    ResourceLogicalLocation::GetMaster(master);
    auto* folder = new loctest::FakeLocation(name, names);
    master->AddChild(Symbol(name), priority, Ptr<ResourceLogicalLocation>(folder));
  }

  static ObjectCacheManager& Cache() { return *ObjectCacheManager::Get(); }
  static HandleTable& Table() { return *HandleTable::Get(); }
  static HandleObjectInfo* EmptyRecord() { return Cache().GetEmptyHandle().GetHandleObjectInfo(); }
  static void AdvanceFrames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) FrameCounters::AdvanceEngineFrame();
  }
};

}  // namespace hndtest
