// The descriptions of the animation resource and of its editor-property slot
// (animation/playback/Animation.h, animation/playback/ToolProps.h).
#include <new>

#include "animation/playback/Animation.h"
#include "animation/playback/ToolProps.h"
#include "containers/ContainerDescriptions.h"
#include "core/String.h"
#include "handles/PropertySet.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

// --- ToolProps ---------------------------------------------------------------------------

int32_t ToolPropsSerialize(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pStream) {
  ToolProps* props = static_cast<ToolProps*>(pObj);
  MetaStream* stream = static_cast<MetaStream*>(pStream);
  // The run-time engine never has editor properties to write.
  props->mbHasProps = false;
  stream->SerializeBool(&props->mbHasProps);
  if (!props->mbHasProps) return eMetaOpResult_Succeeded;
  // A stream written by the tools: read the property set that follows, and
  // drop it (its destructor takes it off the queue of changed sets). A set
  // that cannot be read leaves the stream out of step, so that is reported.
  PropertySet set;
  MetaClassDescription* setType = GetTypeDescription<PropertySet>();
  MetaOperation serialize = setType->GetOperationSpecialization(eMetaOp_Serialize);
  if (!serialize) serialize = &Meta::SerializeMembers;
  const int32_t result = serialize(&set, setType, nullptr, stream);
  return Meta::IsSuccess(result) ? eMetaOpResult_Succeeded : result;
}

namespace {

void* NewToolProps() { return new (std::nothrow) ToolProps(); }
void DeleteToolProps(void* pObj) { delete static_cast<ToolProps*>(pObj); }
void ConstructToolProps(void* pMemory) {
  if (pMemory) ::new (pMemory) ToolProps();
}
void CopyConstructToolProps(void* pMemory, const void* pSource) {
  if (!pMemory) return;
  ::new (pMemory) ToolProps(pSource ? *static_cast<const ToolProps*>(pSource) : ToolProps());
}
void DestroyToolProps(void* pObj) {
  if (pObj) static_cast<ToolProps*>(pObj)->mbHasProps = false;
}

}  // namespace

const MetaObjectOperations MetaBuilder<ToolProps>::kOperations = {
    &NewToolProps, &DeleteToolProps, &ConstructToolProps, &CopyConstructToolProps, &DestroyToolProps, nullptr};

void MetaBuilder<ToolProps>::BuildTypeDescription(MetaClassDescription& d) {
  d.AddFlags(eMetaClassFlag_NoBlock | eMetaClassFlag_Mark400000);
  static MetaMemberDescription sMembers[1];
  MetaMemberList<ToolProps> members(d, sMembers);
  members.Add("mbHasProps", &ToolProps::mbHasProps);
  static MetaOperationDescription sOps[1];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &ToolPropsSerialize);
}

// --- Animation ---------------------------------------------------------------------------

namespace {

void* NewAnimation() { return new (std::nothrow) Animation(); }
void DeleteAnimation(void* pObj) { delete static_cast<Animation*>(pObj); }
void ConstructAnimation(void* pMemory) {
  if (pMemory) ::new (pMemory) Animation();
}
// A copy with its own values; the source keeps its values.
void CopyConstructAnimation(void* pMemory, const void* pSource) {
  if (!pMemory) return;
  if (pSource) {
    ::new (pMemory) Animation(*static_cast<const Animation*>(pSource));
  } else {
    ::new (pMemory) Animation();
  }
}
void DestroyAnimation(void* pObj) {
  if (pObj) static_cast<Animation*>(pObj)->~Animation();
}
void CastAnimationToConcrete(void** ppObj, MetaClassDescription** ppObjDescription) {
  if (!ppObj || !*ppObj) return;
  Animation* animation = static_cast<Animation*>(*ppObj);
  MetaClassDescription* type = animation->GetTypeDescription();
  *ppObj = animation->GetCompleteObject();
  if (ppObjDescription) *ppObjDescription = type;
}

}  // namespace

const MetaObjectOperations MetaBuilder<Animation>::kOperations = {
    &NewAnimation, &DeleteAnimation, &ConstructAnimation, &CopyConstructAnimation, &DestroyAnimation,
    &CastAnimationToConcrete};

void MetaBuilder<Animation>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "anm";
  static MetaMemberDescription sMembers[7];
  MetaMemberList<Animation> members(d, sMembers);
  members.Add("mVersion", &Animation::mVersion);
  members.Add("mFlags", &Animation::mFlags);
  members.Add("mName", &Animation::mName);
  members.Add("mLength", &Animation::mLength);
  members.Add("mAdditiveMask", &Animation::mAdditiveMask);
  // The serialiser writes the values itself, after the members.
  members.Add("mValues", &Animation::mValues, eMetaMemberFlag_NotSerialized);
  members.Add("mToolProps", &Animation::mToolProps, eMetaMemberFlag_Mark20);
  static MetaOperationDescription sOps[6];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_GetLength, &Animation::GetLength);
  ops.Add(eMetaOp_AddToCRC32, &Animation::AddToCRC32);
  ops.Add(eMetaOp_AddToChore, &Animation::AddToChoreOp);
  ops.Add(eMetaOp_SetObjectName, &Animation::SetObjectName);
  ops.Add(eMetaOp_Serialize, &Animation::Serialize);
  ops.Add(eMetaOp_AddToCache, &Animation::AddToCache);
}

ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<Animation>())
