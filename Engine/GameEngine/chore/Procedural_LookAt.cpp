// Procedural_LookAt (Procedural_LookAt.h): construction, serialisation and the
// descriptions of the look-at and of its constraint record.
#include "chore/Procedural_LookAt.h"

#include <new>

#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"

Procedural_LookAt::Procedural_LookAt() { mLength = 1.0f; }

MetaClassDescription* Procedural_LookAt::GetTypeDescription() { return ::GetTypeDescription<Procedural_LookAt>(); }

void Procedural_LookAt::SetHostNode(const String& hostNode) {
  mHostNode = hostNode;
  mHostNodeSymbol = Symbol(mHostNode);
  mPrivateNodeName = mHostNodeSymbol;
  mPrivateNodeName.Concat(":procedural look");
}

int32_t Procedural_LookAt::Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  Procedural_LookAt* lookAt = static_cast<Procedural_LookAt*>(pObj);
  const int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
  lookAt->SetHostNode(lookAt->mHostNode);
  // A stream that fails to read is reported, not taken for a complete look-at.
  return Meta::IsSuccess(result) ? eMetaOpResult_Succeeded : result;
}

int32_t Procedural_LookAt::SetupChoreResource(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

namespace {

void* NewLookAt() { return new (std::nothrow) Procedural_LookAt(); }
void DeleteLookAt(void* pObj) { delete static_cast<Procedural_LookAt*>(pObj); }
void ConstructLookAt(void* pMemory) {
  if (pMemory) ::new (pMemory) Procedural_LookAt();
}
void CopyConstructLookAt(void* pMemory, const void* pSource) {
  if (!pMemory) return;
  if (pSource) {
    ::new (pMemory) Procedural_LookAt(*static_cast<const Procedural_LookAt*>(pSource));
  } else {
    ::new (pMemory) Procedural_LookAt();
  }
}
void DestroyLookAt(void* pObj) {
  if (pObj) static_cast<Procedural_LookAt*>(pObj)->~Procedural_LookAt();
}
void CastLookAtToConcrete(void** ppObj, MetaClassDescription** ppObjDescription) {
  if (!ppObj || !*ppObj) return;
  Procedural_LookAt* lookAt = static_cast<Procedural_LookAt*>(*ppObj);
  MetaClassDescription* type = lookAt->GetTypeDescription();
  *ppObj = lookAt->GetCompleteObject();
  if (ppObjDescription) *ppObjDescription = type;
}

}  // namespace

const MetaObjectOperations MetaBuilder<Procedural_LookAt>::kOperations = {
    &NewLookAt, &DeleteLookAt, &ConstructLookAt, &CopyConstructLookAt, &DestroyLookAt, &CastLookAtToConcrete};

void MetaBuilder<Procedural_LookAt>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "look";
  static MetaOperationDescription sOps[3];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &Procedural_LookAt::Serialize);
  ops.Add(eMetaOp_GetLength, &Animation::GetLength);
  ops.Add(eMetaOp_SetupChoreResource, &Procedural_LookAt::SetupChoreResource);
  static MetaMemberDescription sMembers[6];
  MetaMemberList<Procedural_LookAt> members(d, sMembers);
  members.AddBase<Animation>("Baseclass_Animation");
  members.Add("mHostNode", &Procedural_LookAt::mHostNode);
  members.Add("mTargetAgent", &Procedural_LookAt::mTargetAgent);
  members.Add("mTargetNode", &Procedural_LookAt::mTargetNode);
  members.Add("mTargetOffset", &Procedural_LookAt::mTargetOffset);
  members.Add("mbUsePrivateNode", &Procedural_LookAt::mbUsePrivateNode);
}

void MetaBuilder<Procedural_LookAt::Constraint>::BuildTypeDescription(MetaClassDescription& d) {
  using Constraint = Procedural_LookAt::Constraint;
  static MetaMemberDescription sMembers[6];
  MetaMemberList<Constraint> members(d, sMembers);
  members.Add("mMaxLeftRight", &Constraint::mMaxLeftRight);
  members.Add("mMinLeftRight", &Constraint::mMinLeftRight);
  members.Add("mMaxUp", &Constraint::mMaxUp);
  members.Add("mMinUp", &Constraint::mMinUp);
  members.Add("mLeftRightFixedOffsset", &Constraint::mLeftRightFixedOffsset);
  members.Add("mUpDownFixedOffsset", &Constraint::mUpDownFixedOffsset);
}
