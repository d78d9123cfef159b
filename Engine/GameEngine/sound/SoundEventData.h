// SoundEventData and SoundEventSnapshotData: the resources that stand for one
// studio event and one studio snapshot. They are never read from a file: the
// object cache holds them under the address of the event's GUID key Symbol,
// every such address exists, and loading one makes an object that carries the
// name. Chores, the agent sound modules and SoundSystem::Play play them.
// SoundAmbience::AmbienceDefinition: the events of an ambience.
// SoundAmbience::EventContext: one event of an ambience: the ambience channel
// counts down per event, draws r in [0, 1) when the count runs out, plays the
// event when mPlayChance is at least 100 x r (else stops it) and restarts the
// count from the range that matches the outcome.
//
// Ownership: loaded objects belong to the object cache; an event object keeps
// a plain pointer to the cache record that owns it (the record outlives it).
// Threads: main thread.
#pragma once

#include "containers/DCArray.h"
#include "core/Symbol.h"
#include "core/TRange.h"
#include "handles/Handle.h"
#include "meta/MetaClassDescription.h"
#include "sound/SoundEventName.h"

class HandleObjectInfo;

// What the event and the snapshot resource share: the GUID key (stored twice,
// always equal), the cached length and the record that caches the object.
class SoundEventResource {
 public:
  SoundEventResource() = default;
  // Copies the keys and the length and takes the source's record.
  SoundEventResource(const SoundEventResource& other) = default;
  SoundEventResource& operator=(const SoundEventResource& other) = default;
  ~SoundEventResource() = default;

  void SetName(const Symbol& key) { mEventKey = mEventKeyCopy = key; }
  const Symbol& GetNameCopy() const { return mEventKeyCopy; }
  const Symbol& GetEventKey() const { return mEventKey; }
  HandleObjectInfo* GetHandleInfo() const { return mpHandleInfo; }

 protected:
  // Id 72: the default attach, then the record is kept; another answer of
  // the default is passed on with nothing kept.
  static int32_t AttachToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRecord);

  Symbol mEventKey;
  Symbol mEventKeyCopy;
  float mfCachedLength = 0.0f;                     // seconds; 0 until known (events only)
  HandleObjectInfo* mpHandleInfo = nullptr;        // the record that caches this object, or null
};

class SoundEventData : public SoundEventResource {
 public:
  // The cached length; asks the sound system when it is not above 0 or when
  // forced (a missing or disabled system answers 0, so the next call asks again).
  float GetCachedLength(bool force);
  Handle<SoundEventData> GetHandleToSelf() const;  // empty before the object is cached

  // The meta-operations the description installs (ids 25, 11, 72, 2, 3, 30).
  static int32_t OnLoad(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRequest);
  static int32_t OnGetLength(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pFloat);
  static int32_t OnAddToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRecord) {
    return AttachToCache(pObj, d, m, pRecord);
  }
  static int32_t OnAddToChore(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pContext);
};

class SoundEventSnapshotData : public SoundEventResource {
 public:
  static constexpr float kLength = 0.5f;           // every snapshot plays for this long
  static float GetLength() { return kLength; }
  Handle<SoundEventSnapshotData> GetHandleToSelf() const;

  static int32_t OnLoad(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRequest);
  static int32_t OnGetLength(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pFloat);
  static int32_t OnAddToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRecord) {
    return AttachToCache(pObj, d, m, pRecord);
  }
  static int32_t OnAddToChore(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pContext);
};

// The handle of the event (or snapshot) of a GUID key. The object is made and
// registered at once when the cache has none, and kept from being unloaded.
Handle<SoundEventData> GetSoundEventDataHandle(const Symbol& key);
Handle<SoundEventSnapshotData> GetSoundEventSnapshotDataHandle(const Symbol& key);

// "Stop Trigger" and "LangRes Trigger": chore keys that are never sent to an
// event as parameters.
bool IsReservedEventParameter(const Symbol& name);
// What the audio thread forwards of an event's parameters: game-controlled
// ones (type 0) that are not reserved.
bool IsForwardableEventParameter(const char* name, float minimum, float maximum, int32_t type);
// Chore keys that are no event parameter: "time", "contribution",
// "LangRes Volume" and the reserved names.
bool IsNonParameterChoreKey(const Symbol& key);

// Whether an event's data can be loaded: its handle (GetSoundEventDataHandle)
// holds the object. Loading never fails, so this is false only when no
// object can be made; an event that no bank knows loads and plays nothing.
bool CanLoadSoundEvent(const Symbol& event);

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

// No members; flags 0x1000000 and 0x2000000; ids 25, 11, 72, 2, 3, 30.
template <> struct MetaBuilder<SoundEventData> { static void BuildTypeDescription(MetaClassDescription& d); };
template <> struct MetaBuilder<SoundEventSnapshotData> {
  static void BuildTypeDescription(MetaClassDescription& d);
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

// The sanitizer builds compile an ambience's events once, in
// SoundEventData.cpp (see the end of containers/DCArray.h).
#if defined(ENGINE_SHARED_CONTAINER_CODE)
ENGINE_EXTERN_DCARRAY(SoundAmbience::EventContext)
#endif
