#include "sound/SoundData.h"

#include "animation/playback/PlaybackController.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "handles/HandleObjectInfo.h"
#include "handles/PropertySet.h"
#include "platform/base/ProgramServices.h"
#include "scene/Agent.h"
#include "sound/SoundBusSnapshot.h"
#include "sound/ChoreSoundRequest.h"
#include "sound/SoundEventData.h"
#include "sound/SoundKeys.h"
#include "sound/SoundResourceLoad.h"
#include "sound/SoundSystem.h"
#include "text/language/LanguageRes.h"

SoundData::SoundData(const Symbol& name, const Ptr<ResourceConcreteLocation>& location)
    : mName(name), mpLocation(location) {}

float SoundData::GetLength(bool force) {
  if (mLength <= 0.0f || force) {
    // A missing or disabled sound system answers 0, kept as unknown so that
    // the next call asks again.
    SoundSystem* system = SoundSystem::Get();
    mLength = system ? system->GetSoundDataLength(mName, GetLocationName(), mbStream) : 0.0f;
  }
  return mLength;
}

Symbol SoundData::GetLocationName() const { return mpLocation ? mpLocation->GetName() : Symbol(); }

void SoundData::Preload(int32_t mode) const {
  if (SoundSystem* system = SoundSystem::Get()) system->PreloadSoundData(mName, GetLocationName(), mode);
}

void SoundData::Unload() const {
  if (SoundSystem* system = SoundSystem::Get()) system->UnloadSoundData(mName, GetLocationName());
}

Handle<PropertySet> SoundData::GetProperties(const Symbol& name) {
  Handle<PropertySet> module;
  module.SetObject(Symbol(kModuleFileName));
  Symbol own = name;
  own.Concat(".prop");
  Handle<PropertySet> props;
  props.SetObject(own);
  if (props.IsLoaded() && props.Get() && module.IsLoaded() && props->IsMyParent(module, true)) return props;
  return module;
}

bool WriteSoundDataModuleProps(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet set;
  const float zero = 0.0f, lowPass = 22000.0f;
  const int32_t cents = 0;
  const Symbol noBus;
  const bool off = false;
  const Handle<SoundBusSnapshot::Snapshot> noSnapshot;
  set.SetKeyValue<float>(SoundKeys::kDataVolumeDb, &zero, true);
  set.SetKeyValue<float>(SoundKeys::kDataReverbWetMixDb, &zero, true);
  set.SetKeyValue<int32_t>(SoundKeys::kDataPitchCents, &cents, true);
  set.SetKeyValue<Symbol>(SoundKeys::kDataBusOverride, &noBus, true);
  set.SetKeyValue<bool>(SoundKeys::kDataPlayAsStream, &off, true);
  set.SetKeyValue<bool>(SoundKeys::kDataPlayIn3dOnChoreAgent, &off, true);
  set.SetKeyValue<bool>(SoundKeys::kDataEnableLowPass, &off, true);
  set.SetKeyValue<bool>(SoundKeys::kDataEnableHighPass, &off, true);
  set.SetKeyValue<float>(SoundKeys::kDataLowPassCutoff, &lowPass, true);
  set.SetKeyValue<float>(SoundKeys::kDataHighPassCutoff, &zero, true);
  // A bus snapshot handle, not a snapshot-data one: the channel update reads
  // the key as a bus snapshot, and a value of another type would read as none.
  set.SetKeyValue<Handle<SoundBusSnapshot::Snapshot>>(SoundKeys::kDataSnapshotOverride, &noSnapshot, true);
  return WritePropertySetToLocation(location, String(SoundData::kModuleFileName), set);
}

void SoundData::SetNameAndLocation(const Symbol& name, const Ptr<ResourceConcreteLocation>& location) {
  mName = name;
  mpLocation = location;
}

// --- Meta-operations --------------------------------------------------------------------------

int32_t SoundData::OnLoad(void*, MetaClassDescription*, MetaMemberDescription*, void* pRequest) {
  return LoadSoundResourceStandIn<SoundData>(static_cast<LoadRequest*>(pRequest));
}

int32_t SoundData::OnGetLength(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pFloat) {
  if (!pObj) return eMetaOpResult_Failed;
  const float length = static_cast<SoundData*>(pObj)->GetLength(false);
  if (pFloat) *static_cast<float*>(pFloat) = length;
  return eMetaOpResult_Succeeded;
}

int32_t SoundData::OnAddToCache(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pRecord) {
  const int32_t r = HandleObjectInfo::AttachEmbeddedObjects(pObj, d, m, pRecord);
  if (pObj) static_cast<SoundData*>(pObj)->mCacheEntry.SetHandleObjectInfo(static_cast<HandleObjectInfo*>(pRecord));
  return r;
}

// A chore's sound track: the sound plays on the track's controller, inside
// the track's blocks on the chore's clock (at once when it has none), for
// the chore's agent. A voice line's request is named "/Voice" under the
// event system, else after the chore's agent.
int32_t SoundData::OnAddToChore(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pContext) {
  auto* sound = static_cast<SoundData*>(pObj);
  auto* context = static_cast<AddToChoreContext*>(pContext);
  if (!sound || !context || !context->mpController) return eMetaOpResult_NotHandled;
  SoundSystem* system = SoundSystem::Get();
  if (!system) return eMetaOpResult_Succeeded;
  const ChoreResource* track = context->mpResource;
  const bool voice = track && track->mhObject.GetTypeDescription() == GetTypeDescriptionAddress<LanguageRes>();
  context->mbControllerLongerThan10s = context->mpController->mLength > 10.0f;
  SoundSystem::PlayRequest request;
  request.mResource = sound->mCacheEntry;
  request.mKind = SoundSystem::eAudioResource_SoundData;
  request.mbLanguage = voice;
  // The chore's agent carries the sound when its settings play it in 3D.
  Agent* agent = context->mpAgentInst ? context->mpAgentInst->GetAgent() : nullptr;
  if (agent) request.mpAgent = agent;
  if (voice) {
    request.mName = system->IsEventSystemActive() ? Symbol("/Voice") : agent ? agent->GetNameSymbol() : Symbol();
  }
  ScheduleChoreTrackSound(*system, request, *context);
  return eMetaOpResult_Succeeded;
}

int32_t SoundData::OnOperation30(void*, MetaClassDescription*, MetaMemberDescription*, void* pFloat) {
  if (pFloat) *static_cast<float*>(pFloat) = 0.0f;
  return eMetaOpResult_Succeeded;
}

int32_t SoundData::OnLoadDependantResources(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;  // a sound depends on no other resource
}

int32_t SoundData::OnOperation69(void*, MetaClassDescription*, MetaMemberDescription*, void* pInt) {
  if (pInt) *static_cast<int32_t*>(pInt) = 2;
  return eMetaOpResult_Succeeded;
}
