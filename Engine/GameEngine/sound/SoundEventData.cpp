/*
 * Makes, caches and plays the objects that stand for studio events and snapshots, and copies
 * ambience definitions for the audio thread. An object comes into being either through a load
 * request or through GetNamedEventHandle, and both paths give it its key by SetName. Attaching it
 * to the cache stores its record, from which GetHandleToSelf builds the handle that a chore's play
 * request carries. The event and snapshot types share this work through templates and differ in
 * their length answers and in the voice data that a dialog line adds to an event.
 */
#include "sound/SoundEventData.h"

#include <new>

#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "core/MainHeap.h"
#include "handles/HandleObjectInfo.h"
#include "handles/ObjectCacheManager.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaOperation.h"
#include "meta/MetaResource.h"
#include "scene/Agent.h"
#include "sound/ChoreSoundRequest.h"
#include "sound/SoundBankWaveMap.h"
#include "sound/SoundSystem.h"
#include "text/language/LanguageRes.h"

void MetaBuilder<SoundAmbience::EventContext>::BuildTypeDescription(MetaClassDescription& d) {
  using T = SoundAmbience::EventContext;
  // One place for each Add below, so a seventh member needs a larger array as well.
  static MetaMemberDescription sMembers[6];
  MetaMemberList<T> members(d, sMembers);
  members.Add("mEventname", &T::mEventname);
  members.Add("mPlayChance", &T::mPlayChance);
  members.Add("mSilentTimeRange", &T::mSilentTimeRange);
  members.Add("mPlayTimeRange", &T::mPlayTimeRange);
  members.Add("mVolumeRangedB", &T::mVolumeRangedB);
  members.Add("mVolumeFadeTimeRange", &T::mVolumeFadeTimeRange);
}

// --- Event and snapshot resources --------------------------------------------------------------

namespace {

// Every address exists and no stream is opened; a load makes an object that
// carries the address's name.
template <class T>
int32_t LoadNamedEvent(void* pRequest) {
  auto* request = static_cast<LoadRequest*>(pRequest);
  if (!request) return eMetaOpResult_Failed;
  // Set before the mode is looked at, so a request that only asks whether the address exists gets
  // its yes without an object being made.
  request->mbResult = true;
  request->mpLocation = nullptr;
  if (request->mMode != LoadRequest::eMode_Load) return eMetaOpResult_Succeeded;
  T* object = new (std::nothrow) T();
  if (!object) return eMetaOpResult_OutOfMemory;
  // The object gets its key before the request receives it, because the length query and the
  // cached handle both depend on that key or on the address made from it.
  object->SetName(request->mName);
  request->mpObject = object;
  return eMetaOpResult_Succeeded;
}

// The handle of the key's address: the cached object's, else a new object
// registered there and kept from being unloaded.
template <class T>
Handle<T> GetNamedEventHandle(const Symbol& key) {
  const ResourceAddress address(key);
  MetaClassDescription* type = GetTypeDescription<T>();
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  // Without a cache nothing is allocated: the handle carries only the address, and the caller must
  // not count on an object behind it.
  if (!cache) {
    Handle<T> named;
    named.SetObject(address);
    return named;
  }
  // Keeps one object per key: a first call with a key registers a new object, and a second call
  // with the same key ends here with that object's record.
  if (cache->HasObject(address)) return Handle<T>(cache->GetHandleObjectInfo(address, type));
  T* object = new (std::nothrow) T();
  if (!object) return Handle<T>();
  object->SetName(key);
  Handle<T> handle(cache->AddObject(address, object, type));
  HandleObjectInfo* record = handle.GetHandleObjectInfo();
  // Ownership is settled by the record. Only if it points to this very object has the cache taken
  // it; otherwise the object would leak, so it is deleted and the handle is returned as AddObject
  // gave it.
  if (!record || record->mpObject != object) {
    delete object;  // not taken by the cache
    return handle;
  }
  // Reached only for an object that this call has just registered.
  record->SetNonPurgable(true);
  return handle;
}

// The chore-track request of an event or snapshot: the object itself on the
// track's controller, for the chore's agent. A dialog line's event also names
// the line's voice wave and id, and the dialog bank that holds the wave (the
// agent's banks first): without one the line could only play as a loose file.
int32_t ScheduleEventOnChore(const HandleBase& self, int32_t kind, void* pContext) {
  auto* context = static_cast<AddToChoreContext*>(pContext);
  // A missing controller means this operation cannot serve the request, hence NotHandled. A
  // missing sound system below counts as success, so the chore goes on in silence.
  if (!context || !context->mpController) return eMetaOpResult_NotHandled;
  SoundSystem* system = SoundSystem::Get();
  if (!system) return eMetaOpResult_Succeeded;
  SoundSystem::PlayRequest request;
  request.mResource = self;
  request.mKind = kind;
  Agent* agent = context->mpAgentInst ? context->mpAgentInst->GetAgent() : nullptr;
  if (agent) request.mpAgent = agent;
  const ChoreResource* track = context->mpResource;
  // The track's type is compared before a typed handle is made, so tracks on other objects, and
  // all snapshots, skip the voice data and go out as plain requests.
  if (kind == SoundSystem::eAudioResource_SoundEventData && track &&
      track->mhObject.GetTypeDescription() == GetTypeDescriptionAddress<LanguageRes>()) {
    Handle<LanguageRes> lineHandle(track->mhObject);
    if (const LanguageRes* line = lineHandle.Get()) {
      request.mbLanguage = true;
      request.mVoiceWave = line->mhVoiceData.GetObjectName();
      // An alias replaces the line's own id: with mIDAlias 0 and mID 120 the request carries 120,
      // with mIDAlias 45 it carries 45.
      request.mLanguageResourceId = line->mIDAlias != 0 ? line->mIDAlias : line->mID;
      // A line without a named voice resource gets its wave name from the id chosen above. That
      // name serves the bank search only; mVoiceWave in the request stays empty.
      const Symbol wave = request.mVoiceWave != Symbol() ? request.mVoiceWave
                                                         : SoundBankWaveMap::WaveNameOfLine(request.mLanguageResourceId);
      // Without an agent an empty symbol is passed, and the search has only the wave to go by.
      request.mDialogBank = system->FindDialogBankOfWave(agent ? agent->GetNameSymbol() : Symbol(), wave);
    }
  }
  ScheduleChoreTrackSound(*system, request, *context);
  return eMetaOpResult_Succeeded;
}

}  // namespace

int32_t SoundEventResource::AttachToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m,
                                          void* pRecord) {
  // The default attach must succeed first. On any other answer mpHandleInfo keeps its old value,
  // so GetHandleToSelf does not name a record that refused the object.
  const int32_t r = HandleObjectInfo::AttachEmbeddedObjects(pObj, d, m, pRecord);
  if (r != eMetaOpResult_Succeeded) return r;
  if (pObj) static_cast<SoundEventResource*>(pObj)->mpHandleInfo = static_cast<HandleObjectInfo*>(pRecord);
  return r;
}

// A cached 2.5 is returned without a query unless force is set. A forced call while no sound
// system exists replaces that 2.5 with 0, and the next call then queries again.
float SoundEventData::GetCachedLength(bool force) {
  if (mfCachedLength <= 0.0f || force) {
    SoundSystem* system = SoundSystem::Get();
    mfCachedLength = system ? system->GetSoundEventLength(mEventKey) : 0.0f;
  }
  return mfCachedLength;
}

Handle<SoundEventData> SoundEventData::GetHandleToSelf() const { return Handle<SoundEventData>(mpHandleInfo); }

Handle<SoundEventSnapshotData> SoundEventSnapshotData::GetHandleToSelf() const {
  return Handle<SoundEventSnapshotData>(mpHandleInfo);
}

int32_t SoundEventData::OnLoad(void*, MetaClassDescription*, MetaMemberDescription*, void* pRequest) {
  return LoadNamedEvent<SoundEventData>(pRequest);
}

int32_t SoundEventSnapshotData::OnLoad(void*, MetaClassDescription*, MetaMemberDescription*, void* pRequest) {
  return LoadNamedEvent<SoundEventSnapshotData>(pRequest);
}

// Unlike GetCachedLength this asks the sound system on each call, and it refreshes the cached
// length even when the caller passes no place for the answer.
int32_t SoundEventData::OnGetLength(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pFloat) {
  if (!pObj) return eMetaOpResult_Failed;
  auto* event = static_cast<SoundEventData*>(pObj);
  SoundSystem* system = SoundSystem::Get();
  event->mfCachedLength = system ? system->GetSoundEventLength(event->mEventKey) : 0.0f;
  if (pFloat) *static_cast<float*>(pFloat) = event->mfCachedLength;
  return eMetaOpResult_Succeeded;
}

// The length is a constant, so the object is not needed and may be null.
int32_t SoundEventSnapshotData::OnGetLength(void*, MetaClassDescription*, MetaMemberDescription*, void* pFloat) {
  if (pFloat) *static_cast<float*>(pFloat) = kLength;
  return eMetaOpResult_Succeeded;
}

int32_t SoundEventData::OnAddToChore(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pContext) {
  if (!pObj) return eMetaOpResult_NotHandled;
  // The request refers to the event through its cache record, so the object should be attached to
  // the cache before it is added to a chore.
  return ScheduleEventOnChore(static_cast<SoundEventData*>(pObj)->GetHandleToSelf(),
                              SoundSystem::eAudioResource_SoundEventData, pContext);
}

int32_t SoundEventSnapshotData::OnAddToChore(void* pObj, MetaClassDescription*, MetaMemberDescription*,
                                             void* pContext) {
  if (!pObj) return eMetaOpResult_NotHandled;
  return ScheduleEventOnChore(static_cast<SoundEventSnapshotData*>(pObj)->GetHandleToSelf(),
                              SoundSystem::eAudioResource_SoundEventSnapshotData, pContext);
}

namespace {

// The chore resource's own set-up is skipped.
int32_t SkipChoreSetup(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

int32_t AnswerZeroSeconds(void*, MetaClassDescription*, MetaMemberDescription*, void* pFloat) {
  if (pFloat) *static_cast<float*>(pFloat) = 0.0f;
  return eMetaOpResult_Succeeded;
}

template <class T>
void DescribeEventResource(MetaClassDescription& d) {
  // A static in a template exists once per T, so events and snapshots each have their own
  // operation table. Its six places match the six Add calls below.
  static MetaOperationDescription sOperations[6];
  d.AddFlags(eMetaClassFlag_NoLocationLookup | eMetaClassFlag_NoAsyncLoad);
  MetaOperationList ops(d, sOperations);
  ops.Add(eMetaOp_Load, &T::OnLoad);
  ops.Add(eMetaOp_GetLength, &T::OnGetLength);
  ops.Add(eMetaOp_AddToCache, &T::OnAddToCache);
  ops.Add(eMetaOp_SetupChoreResource, &SkipChoreSetup);
  ops.Add(eMetaOp_AddToChore, &T::OnAddToChore);
  // Operation 30 answers 0 seconds for both types, independent of the length that GetLength
  // reports.
  ops.Add(30, &AnswerZeroSeconds);
}

}  // namespace

void MetaBuilder<SoundEventData>::BuildTypeDescription(MetaClassDescription& d) {
  DescribeEventResource<SoundEventData>(d);
}

void MetaBuilder<SoundEventSnapshotData>::BuildTypeDescription(MetaClassDescription& d) {
  DescribeEventResource<SoundEventSnapshotData>(d);
}

Handle<SoundEventData> GetSoundEventDataHandle(const Symbol& key) { return GetNamedEventHandle<SoundEventData>(key); }

Handle<SoundEventSnapshotData> GetSoundEventSnapshotDataHandle(const Symbol& key) {
  return GetNamedEventHandle<SoundEventSnapshotData>(key);
}

bool IsReservedEventParameter(const Symbol& name) {
  static const Symbol kStop("Stop Trigger");
  static const Symbol kLine("LangRes Trigger");
  return name == kStop || name == kLine;
}

// The range arguments play no part. "Intensity" of type 0 passes, "Intensity" of type 2 does not,
// and "Stop Trigger" fails even with type 0. A null name is read as an empty string.
bool IsForwardableEventParameter(const char* name, float, float, int32_t type) {
  if (type != 0) return false;
  return !IsReservedEventParameter(Symbol(name ? name : ""));
}

// Includes the reserved names through the last test, so a name added to IsReservedEventParameter
// is excluded here too.
bool IsNonParameterChoreKey(const Symbol& key) {
  static const Symbol kTime("time");
  static const Symbol kContribution("contribution");
  static const Symbol kLineVolume("LangRes Volume");
  return key == kTime || key == kContribution || key == kLineVolume || IsReservedEventParameter(key);
}

// --- Ambience ------------------------------------------------------------------------------------

SoundAmbience::AmbienceDefinition* SoundAmbience::AmbienceDefinition::CopyToHeap(const AmbienceDefinition& source) {
  // The object is built by placement new in a raw MainHeap block, so it must be released through
  // FreeHeapCopy and not with delete.
  void* block = MainHeap::Alloc(sizeof(AmbienceDefinition), alignof(AmbienceDefinition));
  if (block == nullptr) return nullptr;
  AmbienceDefinition* copy = new (block) AmbienceDefinition();
  // A copy that could not take every event is refused whole.
  if (!copy->mEvents.Reserve(source.mEvents.GetSize())) {
    FreeHeapCopy(copy);
    return nullptr;
  }
  for (const EventContext& context : source.mEvents) copy->mEvents.Add(context);
  return copy;
}

void SoundAmbience::AmbienceDefinition::FreeHeapCopy(AmbienceDefinition* copy) {
  if (copy == nullptr) return;
  // The destructor runs first because it releases the event array, which lies outside the block
  // that is freed next.
  copy->~AmbienceDefinition();
  MainHeap::Free(copy);
}

// Asking has a side effect: for a key not yet cached, the call creates the event object and
// registers it.
bool CanLoadSoundEvent(const Symbol& event) { return GetSoundEventDataHandle(event).IsLoaded(); }

#if defined(ENGINE_SHARED_CONTAINER_CODE)
ENGINE_INSTANTIATE_DCARRAY(SoundAmbience::EventContext)
#endif
