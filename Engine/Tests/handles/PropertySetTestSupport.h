// Test support for the property-set tests: value types of chosen sizes, a
// fixture that starts the handle table and object cache with the property-set
// types registered, and helpers that name sets in the handle table.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "HandleTestSupport.h"
#include "handles/PropertySet.h"
#include "types/EngineTypeRegistration.h"

namespace proptest {

// Exactly the inline size, and one byte more: the boundary of inline storage.
struct InlineValue {
  unsigned char mBytes[PropertyValue::kInlineSize] = {};
};
struct HeapValue {
  unsigned char mBytes[PropertyValue::kInlineSize + 1] = {};
};
static_assert(sizeof(InlineValue) == 32 && sizeof(HeapValue) == 33);

// A type whose serialiser has nothing to do (answers 2).
struct SkippedValue {
  int32_t mValue = 0;
};

}  // namespace proptest

template <> struct MetaTypeName<proptest::InlineValue> { static constexpr MetaName kName{"PropTestInline"}; };
template <> struct MetaTypeName<proptest::HeapValue> { static constexpr MetaName kName{"PropTestHeap"}; };
template <> struct MetaTypeName<proptest::SkippedValue> { static constexpr MetaName kName{"PropTestSkipped"}; };
template <> struct MetaBuilder<proptest::SkippedValue> {
  static void BuildTypeDescription(MetaClassDescription& d) { d.AddFlags(eMetaClassFlag_NotSerialized); }
};
// No equivalence operation of their own: every store counts as a change.
template <> struct MetaBuilder<proptest::InlineValue> { static void BuildTypeDescription(MetaClassDescription&) {} };
template <> struct MetaBuilder<proptest::HeapValue> { static void BuildTypeDescription(MetaClassDescription&) {} };

namespace proptest {

class PropertySetFixture : public hndtest::HandleFixture {
 protected:
  void SetUp() override {
    hndtest::HandleFixture::SetUp();
    RegisterEngineTypes();
    PropertySet::sbCallbacksForUnchangedKeys = false;
    while (PropertySet::GetDeferredQueueLength() > 0) PropertySet::ProcessDeferredCallbacks();
  }
  void TearDown() override {
    mSets.clear();  // before the cache goes: sets release their records
    hndtest::HandleFixture::TearDown();
  }

  // A new set owned by the fixture.
  PropertySet& Make() {
    mSets.push_back(std::make_unique<PropertySet>());
    return *mSets.back();
  }
  // A new set registered in the handle table under name (not owned by the cache).
  PropertySet& MakeNamed(const char* name, Handle<PropertySet>* handle = nullptr) {
    PropertySet& s = Make();
    Handle<PropertySet> h(Table().CreateHandleForObject(&s, GetTypeDescription<PropertySet>(), false, Symbol(name)));
    s.AdoptSelfRecord(h.GetHandleObjectInfo());
    if (handle) *handle = h;
    return s;
  }
  static Handle<PropertySet> HandleOf(PropertySet& s) { return s.GetHandleToSelf(); }

  template <class T>
  static void Put(PropertySet& s, const char* key, T value) {
    s.SetKeyValue<T>(Symbol(key), &value, true);
  }
  template <class T>
  static T Get(PropertySet& s, const char* key, T fallback = T()) {
    T out = fallback;
    s.GetKeyValue<T>(Symbol(key), &out, 1);
    return out;
  }

  std::vector<std::unique_ptr<PropertySet>> mSets;
};

}  // namespace proptest
