#include "sound/SoundData.h"

#include "chore/ChoreInst.h"
#include "handles/HandleObjectInfo.h"
#include "sound/SoundResourceLoad.h"
#include "sound/SoundSystem.h"

SoundData::SoundData(const Symbol& name, const Ptr<ResourceConcreteLocation>& location)
    : mName(name), mpLocation(location) {}

float SoundData::GetLength(bool force) {
  if (mLength <= 0.0f || force) {
    // Provisional: no sound system to ask; a disabled one answers 0, which is
    // cached as unknown so that the next call asks again.
    mLength = 0.0f;
  }
  return mLength;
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

// Provisional: the sound system's scheduler, which plays a chore's sound
// track on the track's controller, is not built; the stand-in records the
// request with the controller it was made for.
int32_t SoundData::OnAddToChore(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pContext) {
  const auto* sound = static_cast<const SoundData*>(pObj);
  const auto* context = static_cast<const AddToChoreContext*>(pContext);
  if (!sound || !context || !context->mpController) return eMetaOpResult_NotHandled;
  SoundSystem::Get().ScheduleChoreSound(sound->mName, *context->mpController);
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
