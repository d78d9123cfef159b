// Test support for the acting data tests: a world with the handle table,
// the object cache, the engine's types and optional game preferences, and
// whole-stream write and read helpers for any described object.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ChoreTestSupport.h"
#include "core/Random.h"
#include "handles/PropertySet.h"

namespace actingtest {

using choretest::Bytes;

class ActingWorld : public choretest::ChoreWorld {
 protected:
  void SetUp() override {
    ChoreWorld::SetUp();
    mSavedRandom = Random::Global();
  }
  void TearDown() override {
    Random::Global() = mSavedRandom;
    mHeld.clear();
    ChoreWorld::TearDown();
  }

  // Registers an object of T under a resource name; the cache owns it.
  template <class T>
  T* Register(const char* name) {
    T* object = static_cast<T*>(GetTypeDescription<T>()->New());
    mHeld.push_back(HandleTable::Get()->CreateHandleForObject(object, GetTypeDescription<T>(), true, Symbol(name)));
    return object;
  }
  // The game preferences, registered on first use (none before).
  PropertySet& Preferences() {
    if (!mpPreferences) mpPreferences = Register<PropertySet>("prefs.prop");
    return *mpPreferences;
  }

  Random mSavedRandom;
  PropertySet* mpPreferences = nullptr;
  std::vector<HandleBase> mHeld;
};

struct Written {
  Ptr<DataStream> mpData;
  int32_t mAnswer = -1;
};

// The object as a whole stream named `name`.
template <class T>
Written WriteObject(T& object, const char* name = "acting.style") {
  Written w;
  MetaStream writer;
  if (!writer.BeginWriteToMemory(ResourceAddress(Symbol(name)), 0)) return w;
  w.mAnswer = Meta::SerializeObject(&object, GetTypeDescription<T>(), nullptr, &writer);
  w.mpData = writer.CloseToDataStream();
  return w;
}

template <class T>
choretest::ReadResult ReadObject(const Ptr<DataStream>& data, T& out) {
  choretest::ReadResult r;
  MetaStream reader;
  if (!data || !reader.Open(data, MetaStream::eMode_Read, 0)) return r;
  r.mAnswer = Meta::SerializeObject(&out, GetTypeDescription<T>(), nullptr, &reader);
  r.mErrors = reader.GetErrorCount();
  r.mStreamFlags = reader.GetFlags();
  return r;
}

// Sets the global generator so that its next value is `value`.
inline void PrimeRandom(uint32_t value) {
  // With w = 0 the next value is t ^ (t >> 8), t = x ^ (x << 11).
  uint32_t t = 0;
  for (int bit = 31; bit >= 0; --bit) {  // t ^ (t >> 8) = value, solved from the top bit down
    const uint32_t known = t ^ (t >> 8);
    if (((known ^ value) >> bit) & 1u) t |= 1u << bit;
  }
  const uint32_t x = t ^ (t << 11) ^ (t << 22);
  Random::Global() = Random(0, 0, 0, 0);
  Random::Global().x = x;
  Random::Global().y = 1;
  Random::Global().z = 2;
  Random::Global().w = 0;
}

}  // namespace actingtest
