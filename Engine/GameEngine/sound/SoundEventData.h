// SoundEventData, SoundEventSnapshotData and SoundAmbience::AmbienceDefinition:
// the sound resources that animated values can name by handle (a sound event,
// a mixer snapshot, an ambience definition), so that tracks switching between
// them can be described, stored and evaluated. SoundAmbience::EventContext:
// one event of an ambience: the ambience channel counts down per event, draws
// r in [0, 1) when the count runs out, plays the event when mPlayChance is at
// least 100 x r (else stops it) and restarts the count from the range that
// matches the outcome.
//
// Provisional: the resource classes are empty. Their contents, extensions, loading and
// the sound system's use of them come with the sound service; until then a
// handle to one names a resource by name only.
//
// Ownership: loaded objects belong to the object cache. Threads: main thread.
#pragma once

#include "containers/DCArray.h"
#include "core/Symbol.h"
#include "core/TRange.h"
#include "handles/Handle.h"
#include "meta/MetaClassDescription.h"
#include "sound/SoundEventName.h"

class SoundEventData {};
class SoundEventSnapshotData {};

// The event data of a GUID key Symbol. Provisional: without the sound
// service's event resources no event data is made; the handle is empty.
Handle<SoundEventData> GetSoundEventDataHandle(const Symbol& key);
// Whether an event's data can be loaded. Provisional: without the event
// resources every event loads unless it was marked unloadable here.
bool CanLoadSoundEvent(const Symbol& event);
void SetSoundEventUnloadable(const Symbol& event, bool unloadable);

struct SoundAmbience {
  struct EventContext;
  // The events of an ambience (extension "ambience", read member by member).
  // "PlayAmbience" hands the audio thread a copy on the main heap
  // (CopyToHeap); the audio thread owns it from then on and gives it back
  // with FreeHeapCopy.
  class AmbienceDefinition;
  // Copies are member by member; it owns nothing.
  struct EventContext {
    EventContext() {
      mSilentTimeRange.min = 10.0f;
      mSilentTimeRange.max = 15.0f;
      mPlayTimeRange.min = 10.0f;
      mPlayTimeRange.max = 15.0f;
    }
    SoundEventName<0> mEventname;                   // the event to play; empty by default
    float mPlayChance = 100.0f;                     // percent of draws that play it
    TRange<float> mSilentTimeRange;                 // seconds to the next draw after one that did not play
    TRange<float> mPlayTimeRange;                   // seconds to the next draw after one that played
    TRange<float> mVolumeRangedB;                   // the volume in dB of each play is drawn from it; 0 to 0
    TRange<float> mVolumeFadeTimeRange;             // fade time when a playing event's volume changes; 0 to 0
  };
  class AmbienceDefinition {
   public:
    AmbienceDefinition() = default;
    // The events only: the leading word starts at 0 in every new object.
    AmbienceDefinition(const AmbienceDefinition& other) : mEvents(other.mEvents) {}
    AmbienceDefinition& operator=(const AmbienceDefinition& other) {
      mEvents = other.mEvents;
      return *this;
    }
    ~AmbienceDefinition() = default;

    // A copy of `source` on the main heap; null when the memory is not had.
    static AmbienceDefinition* CopyToHeap(const AmbienceDefinition& source);
    static void FreeHeapCopy(AmbienceDefinition* copy);  // null does nothing

    uint32_t mUnsavedWord = 0;                      // never stored; not taken by copies
    DCArray<EventContext> mEvents;                  // in play order
  };
};

template <> struct MetaTypeName<SoundEventData> { static constexpr MetaName kName{"SoundEventData"}; };
template <> struct MetaTypeName<SoundEventSnapshotData> { static constexpr MetaName kName{"SoundEventSnapshotData"}; };
template <> struct MetaTypeName<SoundAmbience::AmbienceDefinition> {
  static constexpr MetaName kName{"SoundAmbience::AmbienceDefinition"};
};
template <> struct MetaTypeName<SoundAmbience::EventContext> {
  static constexpr MetaName kName{"SoundAmbience::EventContext"};
};

// No members, no operations of their own.
template <> struct MetaBuilder<SoundEventData> { static void BuildTypeDescription(MetaClassDescription&) {} };
template <> struct MetaBuilder<SoundEventSnapshotData> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};
// Extension "ambience"; member mEvents (flags 0); no operations of its own.
template <> struct MetaBuilder<SoundAmbience::AmbienceDefinition> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// Members mEventname, mPlayChance, mSilentTimeRange, mPlayTimeRange,
// mVolumeRangedB, mVolumeFadeTimeRange (flags 0), in that order; no type flags
// and no operations of its own.
template <> struct MetaBuilder<SoundAmbience::EventContext> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
