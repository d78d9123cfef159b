/*
 * Answers the sound bank resource's two meta-operations: load requests go to the shared
 * LoadSoundResourceStandIn template, and operation 69 writes 1 unless its output pointer is null.
 */
#include "sound/SoundEventBankDummy.h"

#include <new>

#include "meta/MetaResource.h"
#include "sound/SoundResourceLoad.h"

int32_t SoundEventBankDummy::OnLoad(void*, MetaClassDescription*, MetaMemberDescription*, void* pRequest) {
  return LoadSoundResourceStandIn<SoundEventBankDummy>(static_cast<LoadRequest*>(pRequest));
}

int32_t SoundEventBankDummy::OnOperation69(void*, MetaClassDescription*, MetaMemberDescription*, void* pInt) {
  if (pInt) *static_cast<int32_t*>(pInt) = 1;
  return eMetaOpResult_Succeeded;
}
