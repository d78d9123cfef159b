// The skeleton resource and its descriptions (Skeleton.h).
#include "animation/skeleton/Skeleton.h"

#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/base/Console.h"

namespace {

// Describes the skeleton resource to the meta system and checks it as it is read. Serialize runs
// the ordinary member pass and then tests the joint count and the parent indices, so a bad file
// fails the read before CreateInstance can build nodes from it. The three BuildTypeDescription
// functions supply the member tables that this pass walks, and FindEntryIndex is the name lookup
// that the instance code uses to route single-bone values.
constexpr float kPi = 3.14159274f;

// The console line of a refused skeleton.
void ReportRefused(const char* why, int32_t value) {
  // With no engine console the refusal goes unreported, but the read still fails through the
  // result that Serialize returns.
  if (ConsoleBase* console = ConsoleBase::GetEngineConsole()) {
    console->Printf("Skeleton: refused: %s (%d)\n", why, value);
  }
}

}  // namespace

BoneContraints::BoneContraints() : mHingeAxis(0.0f, 1.0f, 0.0f) {
  for (TRange<float>& range : mAxisRange) range = TRange<float>{-kPi, kPi};
}

// A linear search: with duplicate names the lowest index wins, and an empty skeleton gives -1.
int32_t Skeleton::FindEntryIndex(const Symbol& name) const {
  for (int32_t i = 0; i < mEntries.GetSize(); ++i) {
    if (mEntries[i].mJointName == name) return i;
  }
  return -1;
}

int32_t Skeleton::Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  const int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
  auto* stream = static_cast<MetaStream*>(pStream);
  // The member pass has to come first because the checks need the entries it fills. Writes and
  // failed passes return here with their own result unchanged.
  if (result != eMetaOpResult_Succeeded || !stream || stream->GetMode() != MetaStream::eMode_Read) return result;
  Skeleton& skeleton = *static_cast<Skeleton*>(pObj);
  const int32_t count = skeleton.mEntries.GetSize();
  if (count > kMaxJoints) {
    ReportRefused("more joints than the pose tables hold", count);
    return eMetaOpResult_Failed;
  }
  for (int32_t i = 0; i < count; ++i) {
    const int32_t parent = skeleton.mEntries[i].mParentIndex;
    // With 3 joints the accepted parents are -1 to 2, less the joint's own index. A longer loop,
    // such as 0 under 1 and 1 under 0, passes here; CreateInstance hangs a joint on the root when
    // SetParent refuses the link.
    if (parent < -1 || parent >= count || parent == i) {
      ReportRefused("a parent index outside the joints", parent);
      return eMetaOpResult_Failed;
    }
  }
  return result;
}

void MetaBuilder<BoneContraints>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[3];
  MetaMemberList<BoneContraints> members(d, sMembers);
  MetaMemberDescription& type = members.Add("mBoneType", &BoneContraints::mBoneType, eMetaMemberFlag_EnumInt);
  static MetaEnumDescription sTypes[2];
  MetaEnumList(type, sTypes).Add("eBoneType_Hinge", BoneContraints::eBoneType_Hinge)
      .Add("eBoneType_Ball", BoneContraints::eBoneType_Ball);
  members.Add("mHingeAxis", &BoneContraints::mHingeAxis);
  members.Add("mAxisRange", &BoneContraints::mAxisRange);
}

void MetaBuilder<Skeleton>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "skl";
  static MetaOperationDescription sOps[1];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &Skeleton::Serialize);
  static MetaMemberDescription sMembers[1];
  MetaMemberList<Skeleton> members(d, sMembers);
  members.Add("mEntries", &Skeleton::mEntries);
}

void MetaBuilder<Skeleton::Entry>::BuildTypeDescription(MetaClassDescription& d) {
  using E = Skeleton::Entry;
  // Sized to the thirteen Add calls below. mBoneOffset and mSpaceRotation are left out because
  // ComputeDerivedData works them out from the other members.
  static MetaMemberDescription sMembers[13];
  MetaMemberList<E> members(d, sMembers);
  members.Add("mJointName", &E::mJointName);
  members.Add("mParentName", &E::mParentName);
  members.Add("mParentIndex", &E::mParentIndex);
  // Not stored, so it keeps its default of 1 after loading until ComputeDerivedData sets it to the
  // length of mLocalPos.
  members.Add("mBoneLength", &E::mBoneLength, eMetaMemberFlag_NotSerialized);
  members.Add("mLocalPos", &E::mLocalPos);
  members.Add("mLocalQuat", &E::mLocalQuat);
  // Stored, yet ComputeDerivedData replaces it with the transform it gets from the local poses.
  members.Add("mRestXform", &E::mRestXform);
  members.Add("mGlobalTranslationScale", &E::mGlobalTranslationScale);
  members.Add("mLocalTranslationScale", &E::mLocalTranslationScale);
  members.Add("mAnimTranslationScale", &E::mAnimTranslationScale);
  members.Add("mResourceGroupMembership", &E::mResourceGroupMembership);
  members.Add("mConstraints", &E::mConstraints);
  members.Add("mFlags", &E::mFlags);
}

#if defined(ENGINE_SHARED_CONTAINER_CODE)
ENGINE_INSTANTIATE_DCARRAY(Skeleton::Entry)
#endif
