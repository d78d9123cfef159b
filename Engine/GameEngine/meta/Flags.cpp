/*
 * Describes the flag word to the reflection system and supplies its one conversion, which keeps
 * bits and not numeric meaning.
 */
#include "meta/Flags.h"

#include "meta/Meta.h"

namespace {

// From an int32 the bits are copied; every other source is refused.
int32_t FlagsConvertFrom(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  const ConvertFromInfo* info = static_cast<const ConvertFromInfo*>(pUserData);
  if (!pObj || !info || !info->mpFromObject) return eMetaOpResult_Failed;
  // There is no fallback to Meta::ConvertFrom here, so even a source that is itself a Flags fails.
  if (info->mpFromObjDescription != GetTypeDescriptionAddress<int32_t>()) return eMetaOpResult_Failed;
  // The bit pattern is kept: -1 becomes 0xFFFFFFFF.
  static_cast<Flags*>(pObj)->mFlags = static_cast<uint32_t>(*static_cast<const int32_t*>(info->mpFromObject));
  return eMetaOpResult_Succeeded;
}

}  // namespace

void MetaBuilder<Flags>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  static MetaOperationDescription sOperations[1];
  d.AddFlags(eMetaClassFlag_NoBlock);
  MetaOperationList(d, sOperations).Add(eMetaOp_ConvertFrom, &FlagsConvertFrom);
  MetaMemberList<Flags>(d, sMembers).AddAs<int32_t>("mFlags", &Flags::mFlags);
}

ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<Flags>())
