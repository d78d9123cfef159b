// SoundEventData, SoundEventSnapshotData and SoundAmbience::AmbienceDefinition:
// the sound resources that animated values can name by handle (a sound event,
// a mixer snapshot, an ambience definition), so that tracks switching between
// them can be described, stored and evaluated.
//
// Provisional: the classes are empty. Their contents, extensions, loading and
// the sound system's use of them come with the sound service; until then a
// handle to one names a resource by name only.
//
// Ownership: loaded objects belong to the object cache. Threads: main thread.
#pragma once

#include "meta/MetaClassDescription.h"

class SoundEventData {};
class SoundEventSnapshotData {};

struct SoundAmbience {
  class AmbienceDefinition {};
};

template <> struct MetaTypeName<SoundEventData> { static constexpr MetaName kName{"SoundEventData"}; };
template <> struct MetaTypeName<SoundEventSnapshotData> { static constexpr MetaName kName{"SoundEventSnapshotData"}; };
template <> struct MetaTypeName<SoundAmbience::AmbienceDefinition> {
  static constexpr MetaName kName{"SoundAmbience::AmbienceDefinition"};
};

// No members, no operations of their own.
template <> struct MetaBuilder<SoundEventData> { static void BuildTypeDescription(MetaClassDescription&) {} };
template <> struct MetaBuilder<SoundEventSnapshotData> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};
template <> struct MetaBuilder<SoundAmbience::AmbienceDefinition> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};
