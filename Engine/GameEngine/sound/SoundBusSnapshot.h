// SoundBusSnapshot: the audio-bus levels of one moment (Snapshot, extension
// "bussnapshot": a level per bus name and a fade time) and a scene's named set
// of them (SnapshotSuite, extension "snapshotsuite"), named by the scene
// agent's key "Scene Audio: Snapshot Suite". In low-level mode the audio
// thread applies snapshots itself (BusSnapshotUses.h), from counted copies.
//
// Ownership: loaded snapshots and suites belong to the object cache. A copy
// handed to the audio thread is held through Ptr and deleted when the last
// Ptr lets go (never take a Ptr on a snapshot the cache owns).
// Threads: loaded objects on the main thread; a counted copy may be released
// on either thread, and its levels are not changed once shared.
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/ContainerDescriptions.h"
#include "containers/Map.h"
#include "core/Symbol.h"
#include "handles/HandleDescriptions.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription.h"

struct SoundBusSnapshot {
  class Snapshot {
   public:
    Snapshot() = default;                                       // no levels, fade time 1 s; count 0
    Snapshot(const Snapshot& other) : mBusVolumes(other.mBusVolumes), mfFadeTime(other.mfFadeTime) {}  // count 0
    Snapshot& operator=(const Snapshot& other);                 // levels and fade time; count kept
    ~Snapshot() = default;

    int32_t GetRefCount() const { return mRefCount.load(std::memory_order_acquire); }
    void AddRef(int32_t delta);                                 // deletes the copy when the count reaches 0

    // Id 22: does nothing and answers 1.
    static int32_t SetObjectName(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pName);

   private:
    std::atomic<int32_t> mRefCount{0};                          // the leading word: Ptrs that hold this copy

   public:
    Map<Symbol, float> mBusVolumes;                             // level per bus name (described second)
    float mfFadeTime = 1.0f;                                    // seconds (described first)
  };

  class SnapshotSuite {
   public:
    // Id 22: does nothing and answers 1.
    static int32_t SetObjectName(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pName);

    Map<Symbol, Handle<Snapshot>> mSnapshotMap;                 // the suite's snapshots by name
  };
};

inline void PtrRefCountHook(SoundBusSnapshot::Snapshot* snapshot, int delta) { snapshot->AddRef(delta); }

template <> struct MetaTypeName<SoundBusSnapshot::Snapshot> { static constexpr MetaName kName{"SoundBusSnapshot::Snapshot"}; };
template <> struct MetaTypeName<SoundBusSnapshot::SnapshotSuite> {
  static constexpr MetaName kName{"SoundBusSnapshot::SnapshotSuite"};
};

// Described in types/SoundTypeDescriptions.cpp.
// Extension "bussnapshot", no flags; members mfFadeTime, mBusVolumes (this
// order, flags 0); id 22 installed after the members.
template <> struct MetaBuilder<SoundBusSnapshot::Snapshot> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Extension "snapshotsuite", no flags; member mSnapshotMap; id 22.
template <> struct MetaBuilder<SoundBusSnapshot::SnapshotSuite> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
