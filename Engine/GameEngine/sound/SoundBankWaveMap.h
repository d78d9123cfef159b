// SoundBankWaveMap: the wave map of a dialog sound bank (extension
// "bankwavemap"; the bank's file name with this extension): wave name Symbol
// to the wave's length and file name. For a dialog line the wave name is the
// line id's decimal text followed by ".wav" (WaveNameOfLine).
//
// Ownership: a map loaded as a resource belongs to the object cache; the
// dialog bank registry's entries share one map through Ptr, and a map held
// that way is deleted when the last Ptr lets go. Threads: the count may
// change on the main and the audio thread; the map is not changed once
// shared.
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/ContainerDescriptions.h"
#include "containers/Map.h"
#include "core/Symbol.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/MetaClassDescription.h"
#include "sound/SoundBankWaveMapEntry.h"

class SoundBankWaveMap {
 public:
  SoundBankWaveMap() = default;                                 // empty; count 0
  SoundBankWaveMap(const SoundBankWaveMap& other) : mWaveMap(other.mWaveMap) {}  // count 0
  SoundBankWaveMap& operator=(const SoundBankWaveMap& other);   // the map; count kept
  ~SoundBankWaveMap() = default;

  const SoundBankWaveMapEntry* Find(const Symbol& wave) const;  // or null
  static Symbol WaveNameOfLine(uint32_t lineId);                // Symbol of "<id>.wav"

  int32_t GetRefCount() const { return mRefCount.load(std::memory_order_acquire); }
  void AddRef(int32_t delta);                                   // deletes the map when the count reaches 0

  // Id 22: answers 1 and keeps no name.
  static int32_t SetObjectName(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pName);

  Map<Symbol, SoundBankWaveMapEntry> mWaveMap;                  // wave name -> entry

 private:
  std::atomic<int32_t> mRefCount{0};                            // Ptrs that hold this map
};

inline void PtrRefCountHook(SoundBankWaveMap* map, int delta) { map->AddRef(delta); }

template <> struct MetaTypeName<SoundBankWaveMap> { static constexpr MetaName kName{"SoundBankWaveMap"}; };

// Described in types/SoundTypeDescriptions.cpp.
// Extension "bankwavemap", no flags; member mWaveMap; id 22.
template <> struct MetaBuilder<SoundBankWaveMap> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
