// Test support for the animated-value tests: a fixture with the handle table
// and object cache that handles need, and small record helpers.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "animation/values/AnimatedValueDescriptions.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "resources/ResourceLogicalLocation.h"

namespace animtest {

class HandleWorld : public testing::Test {
 protected:
  void SetUp() override {
    ResourceLogicalLocation::CreateMaster();
    HandleTable::CreateHandleTable();
    ObjectCacheManager::Create();
  }
  void TearDown() override {
    if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->Shutdown();
    HandleTable::DestroyHandleTable();
    ResourceLogicalLocation::ShutdownAll();
  }

  // A handle to a record named `name` of T.
  template <class T>
  static Handle<T> Named(const char* name) {
    return Handle<T>(ResourceAddress(Symbol(name)));
  }
  static int32_t HandleCount(const HandleBase& h) {
    return h.GetHandleObjectInfo() ? h.GetHandleObjectInfo()->GetHandleCount() : 0;
  }
};

// A prepared record: the caller's neutral value, contributions 0, pass-through 1.
template <class T>
ComputedValue<T> Record() {
  ComputedValue<T> r;
  r.mValue = AnimatedValueTraits<T>::Empty(false);
  r.mAdditiveValue = AnimatedValueTraits<T>::Empty(true);
  return r;
}

// Evaluates value at time with contribution c into a prepared record.
template <class T>
ComputedValue<T> Evaluate(AnimationValueInterfaceBase& value, float time, float c = 1.0f) {
  ComputedValue<T> r = Record<T>();
  value.ComputeValue(&r, nullptr, time, &c);
  return r;
}

// A keyframed value with (time, value, mode) keys, reciprocals current.
template <class T>
struct KeySpec {
  float mTime;
  T mValue;
  int32_t mMode;
};
template <class T>
void SetKeys(KeyframedValue<T>& v, std::initializer_list<KeySpec<T>> keys) {
  v.mSamples.ClearElements();
  for (const KeySpec<T>& k : keys) {
    KeyframedSample<T> s;
    s.mTime = k.mTime;
    s.mValue = k.mValue;
    s.mTangentMode = k.mMode;
    v.mSamples.Add(s);
  }
  v.RecomputeReciprocals();
}

// The bytes of the main section of a whole stream.
inline std::vector<uint8_t> MainSection(const Ptr<DataStream>& data) {
  MetaStream reader;
  if (!data || !reader.Open(data, MetaStream::eMode_Read, 0)) return {};
  std::vector<uint8_t> main(reader.GetSize());
  reader.Serialize(main.data(), static_cast<uint32_t>(main.size()));
  reader.Close();
  return main;
}

// The id-9 verdict of a against b (both of type T).
template <class T>
bool AreEquivalent(const T& a, const T& b) {
  EquivalenceInfo info{false, &b};
  Meta::PerformOperation(const_cast<T*>(&a), GetTypeDescription<T>(), nullptr, eMetaOp_Equivalence, &info);
  return info.mbEqual;
}

// The CRC-32 that id 15 folds over value, started from 0.
template <class T>
uint32_t ContentCRC(const T& value, int32_t* result = nullptr) {
  CRC32Info info;
  const int32_t r =
      Meta::PerformOperation(const_cast<T*>(&value), GetTypeDescription<T>(), nullptr, eMetaOp_AddToCRC32, &info);
  if (result) *result = r;
  return info.mCrc;
}

}  // namespace animtest
