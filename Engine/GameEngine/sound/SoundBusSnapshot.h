// SoundBusSnapshot: the audio-bus volumes of one moment (Snapshot) and a
// scene's named set of them (SnapshotSuite, extension "snapshotsuite"), named
// by the scene agent's key "Scene Audio: Snapshot Suite".
//
// Ownership: loaded suites belong to the object cache. Threads: main thread.
#pragma once

#include "handles/HandleDescriptions.h"

// Provisional: the snapshots' bus volumes, the suite's map of snapshots and
// the type descriptions (with that of Handle<SnapshotSuite>) come with the
// sound system; until then no property key can hold a suite.
struct SoundBusSnapshot {
  class Snapshot {};
  class SnapshotSuite {};
};

template <> struct MetaBuilder<Handle<SoundBusSnapshot::SnapshotSuite>> { static constexpr bool kUndescribed = true; };
