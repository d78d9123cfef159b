// SoundBusSystem: the mixer bus tree as stored in resources.
//
// BusDescription: one bus (volume, reverb wet level, low- and high-pass
// filters) with its sub-buses by name and the name masks of the assets that
// belong to it. BusHolder (extension "audiobus"): the master bus with its
// tree and the map from asset name to bus name; the sound system loads
// "master.audiobus" at start-up, keeps a counted copy of it, and the audio
// thread builds its buses from that copy (a low-level channel that names no
// bus takes the bus that the asset map gives for its sound's name).
//
// Ownership: descriptions are plain values (children copied deeply). A holder
// loaded as a resource belongs to the object cache; copies made for the sound
// system are held through Ptr and deleted when the last Ptr lets go (never
// take a Ptr on a holder the cache owns). Threads: a holder's count may change
// on the main and the audio thread; its contents are not changed once shared.
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/ContainerDescriptions.h"
#include "containers/Map.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription.h"
#include "sound/AssetCollection.h"

struct SoundBusSystem {
  class BusDescription {
   public:
    BusDescription() = default;                                 // 0 dB, 0 dB, 22000 Hz, 0 Hz, no filters
    BusDescription(const BusDescription& other) = default;      // every member, children deeply
    BusDescription& operator=(const BusDescription& other) = default;
    ~BusDescription() = default;

    // Equal when the four floats, the two flags and the children (same
    // count; pairwise in key order the same key text and equal buses) are;
    // the asset collection is not compared.
    bool operator==(const BusDescription& other) const;
    bool operator!=(const BusDescription& other) const { return !(*this == other); }

    // Id 74: the member-wise default, refused past kMaxDepth nested buses so
    // that a garbled file cannot exhaust the stack.
    static constexpr int32_t kMaxDepth = 128;
    static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);

    Map<String, BusDescription> children;                       // sub-buses by name (serialised seventh)
    float fVolumedB = 0.0f;                                     // volume in dB
    float fReverbWetLeveldB = 0.0f;                             // reverb wet level in dB
    float fLowPassFrequencyCutoff = 22000.0f;                   // low-pass cut-off
    float fHighPassFrequencyCutoff = 0.0f;                      // high-pass cut-off
    bool bEnableLowPass = false;                                // low-pass filter present
    bool bEnableHighPass = false;                               // high-pass filter present
    AssetCollection autoAssignPatternCollection;                // the assets of this bus
  };

  class BusHolder {
   public:
    BusHolder() = default;                                      // count 0, default master, empty map
    BusHolder(const BusHolder& other);                          // the bus tree and the map; count 0
    BusHolder& operator=(const BusHolder& other);               // the bus tree and the map; count kept
    ~BusHolder() = default;

    // Equal when the asset maps hold the same pairs in key order and the
    // master buses are equal.
    bool operator==(const BusHolder& other) const;
    bool operator!=(const BusHolder& other) const { return !(*this == other); }

    int32_t GetRefCount() const { return mRefCount.load(std::memory_order_acquire); }
    void AddRef(int32_t delta);                                 // deletes the holder when the count reaches 0

    // Id 22: answers 1 and keeps no name.
    static int32_t SetObjectName(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pName);
    // Id 21: the member-derived version record, its CRC continued over the
    // one byte 1; a failed default changes nothing and answers 0.
    static int32_t GetVersionInfo(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo);

    BusDescription masterBus;                                   // the root bus with its tree
    Map<Symbol, Symbol> assetMap;                               // asset name -> bus name (member flag 0x20)

   private:
    std::atomic<int32_t> mRefCount{0};                          // Ptrs that hold this copy
  };
};

inline void PtrRefCountHook(SoundBusSystem::BusHolder* holder, int delta) { holder->AddRef(delta); }

template <> struct MetaTypeName<SoundBusSystem::BusDescription> {
  static constexpr MetaName kName{"SoundBusSystem::BusDescription"};
};
template <> struct MetaTypeName<SoundBusSystem::BusHolder> { static constexpr MetaName kName{"SoundBusSystem::BusHolder"}; };

// Described in types/SoundTypeDescriptions.cpp.
// No extension, no flags; members fVolumedB, fReverbWetLeveldB,
// fLowPassFrequencyCutoff, fHighPassFrequencyCutoff, bEnableLowPass,
// bEnableHighPass, children, autoAssignPatternCollection (flags 0); id 74.
template <> struct MetaBuilder<SoundBusSystem::BusDescription> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Extension "audiobus", no flags; members masterBus, assetMap (0x20); ids 22, 21.
template <> struct MetaBuilder<SoundBusSystem::BusHolder> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
