#include "sound/SoundEventName.h"

#include "meta/CoreTypeDescriptions.h"
#include "meta/Meta.h"

int32_t SoundEventNameBase::EquivalenceOp(void* pObj, MetaClassDescription*, MetaMemberDescription*,
                                          void* pUserData) {
  EquivalenceInfo* info = static_cast<EquivalenceInfo*>(pUserData);
  if (!info) return eMetaOpResult_Failed;
  // Every SoundEventName<N> holds its base at its start, so both objects are
  // read as the base whichever of the family they are.
  const auto* a = static_cast<const SoundEventNameBase*>(pObj);
  const auto* b = static_cast<const SoundEventNameBase*>(info->mpOtherObject);
  info->mbEqual = a && b && a->mEventGuid == b->mEventGuid;
  return eMetaOpResult_Succeeded;
}

void MetaBuilder<SoundEventNameBase>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  static MetaOperationDescription sOperations[1];
  MetaMemberList<SoundEventNameBase>(d, sMembers).Add("mEventGuid", &SoundEventNameBase::mEventGuid);
  MetaOperationList(d, sOperations).Add(eMetaOp_Equivalence, &SoundEventNameBase::EquivalenceOp);
}

ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<SoundEventNameBase>())
