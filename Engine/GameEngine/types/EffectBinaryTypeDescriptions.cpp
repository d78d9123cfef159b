// The descriptions of the effect binary and its data: the data kinds and
// their element records. Every member is serialised by the member serialiser
// in the order added here, which is the stored order.
#include "meta/MetaMemberDescription.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectBinaryData.h"

namespace {

// The cast of every data kind: the object names its own class and its
// complete object, whatever description the caller reached it through.
template <class T>
void CastDataToConcrete(void** ppObj, MetaClassDescription** ppObjDescription) {
  if (!ppObj || !*ppObj) return;
  auto* data = static_cast<R7EffectBinaryData*>(static_cast<T*>(*ppObj));
  MetaClassDescription* type = data->GetMetaClassDescription();
  *ppObj = data->GetObject();
  if (ppObjDescription) *ppObjDescription = type;
}

constexpr MetaObjectOperations MakeAbstractDataOperations(void (*cast)(void**, MetaClassDescription**)) {
  MetaObjectOperations ops;
  ops.mpDelete = &ObjectOpDeleteVirtual<R7EffectBinaryData>;
  ops.mpDestroy = &ObjectOpDestroyVirtual<R7EffectBinaryData>;
  ops.mpCastToConcrete = cast;
  return ops;
}

constexpr MetaObjectOperations MakeD3DDataOperations() {
  MetaObjectOperations ops = MetaObjectOps<R7EffectBinaryDataHlsl_D3D>::kTable;
  ops.mpCastToConcrete = &CastDataToConcrete<R7EffectBinaryDataHlsl_D3D>;
  return ops;
}

}  // namespace

// The base and the Cg kind make no objects: no data of either is ever stored
// as itself.
const MetaObjectOperations MetaBuilder<R7EffectBinaryData>::kObjectOperationsTable =
    MakeAbstractDataOperations(&CastDataToConcrete<R7EffectBinaryData>);
const MetaObjectOperations MetaBuilder<R7EffectBinaryDataCg>::kObjectOperationsTable =
    MakeAbstractDataOperations(&CastDataToConcrete<R7EffectBinaryDataCg>);
const MetaObjectOperations MetaBuilder<R7EffectBinaryDataHlsl_D3D>::kObjectOperationsTable = MakeD3DDataOperations();

void MetaBuilder<R7EffectBinaryData>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  MetaMemberList<R7EffectBinaryData> members(d, sMembers);
  members.Add("mPlatform", &R7EffectBinaryData::mPlatform);
  members.Add("mVariance", &R7EffectBinaryData::mVariance);
}

void MetaBuilder<R7EffectBinaryDataCg>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[4];
  MetaMemberList<R7EffectBinaryDataCg> members(d, sMembers);
  members.AddBase<R7EffectBinaryData>("Baseclass_R7EffectBinaryData");
  members.Add("mPasses", &R7EffectBinaryDataCg::mPasses);
  members.Add("mSamplerState", &R7EffectBinaryDataCg::mSamplerState);
  members.Add("mNeededParameters", &R7EffectBinaryDataCg::mNeededParameters);
}

void MetaBuilder<R7EffectBinaryDataHlsl_D3D>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<R7EffectBinaryDataHlsl_D3D> members(d, sMembers);
  members.AddBase<R7EffectBinaryDataCg>("Baseclass_R7EffectBinaryDataCg");
}

void MetaBuilder<R7EffectBinaryDataCg::ParameterLocation>::BuildTypeDescription(MetaClassDescription& d) {
  using T = R7EffectBinaryDataCg::ParameterLocation;
  static MetaMemberDescription sMembers[4];
  MetaMemberList<T> members(d, sMembers);
  members.Add("mParameter", &T::mParameter);
  members.Add("mLocation", &T::mLocation);
  members.Add("mOffset", &T::mOffset);
  members.Add("mSize", &T::mSize);
}

void MetaBuilder<R7EffectBinaryDataCg::VertexStreamIndex>::BuildTypeDescription(MetaClassDescription& d) {
  using T = R7EffectBinaryDataCg::VertexStreamIndex;
  static MetaMemberDescription sMembers[2];
  MetaMemberList<T> members(d, sMembers);
  members.Add("mVertexStream", &T::mVertexStream);
  members.Add("mResourceIndex", &T::mResourceIndex);
}

void MetaBuilder<R7EffectBinaryDataCg::ParameterOffsets>::BuildTypeDescription(MetaClassDescription& d) {
  using T = R7EffectBinaryDataCg::ParameterOffsets;
  static MetaMemberDescription sMembers[4];
  MetaMemberList<T> members(d, sMembers);
  members.Add("mParameter", &T::mParameter);
  members.Add("mArrayIndex", &T::mArrayIndex);
  members.Add("mOffsetCount", &T::mOffsetCount);
  members.Add("mFirstOffset", &T::mFirstOffset);
}

void MetaBuilder<R7EffectBinaryDataCg::SamplerState>::BuildTypeDescription(MetaClassDescription& d) {
  using T = R7EffectBinaryDataCg::SamplerState;
  static MetaMemberDescription sMembers[3];
  MetaMemberList<T> members(d, sMembers);
  members.Add("mParameter", &T::mParameter);
  members.Add("mStateBlock", &T::mStateBlock);
  members.Add("mStateMask", &T::mStateMask);
}

void MetaBuilder<R7EffectBinaryDataCg::Pass>::BuildTypeDescription(MetaClassDescription& d) {
  using T = R7EffectBinaryDataCg::Pass;
  static MetaMemberDescription sMembers[14];
  MetaMemberList<T> members(d, sMembers);
  members.Add("mVertexProgram", &T::mVertexProgram);
  members.Add("mFragmentProgram", &T::mFragmentProgram);
  members.Add("mVertexDecl", &T::mVertexDecl);
  members.Add("mVertexParameters", &T::mVertexParameters);
  members.Add("mVertexStreamIndices", &T::mVertexStreamIndices);
  members.Add("mFragmentParameters", &T::mFragmentParameters);
  members.Add("mFragmentParameterOffsets", &T::mFragmentParameterOffsets);
  members.Add("mStateBlock", &T::mStateBlock);
  members.Add("mStateMask", &T::mStateMask);
  members.Add("mFragmentOffsets", &T::mFragmentOffsets);
  members.Add("mNeededParameters", &T::mNeededParameters);
  members.Add("mRenderTargetCount", &T::mRenderTargetCount);
  members.Add("mVertexExtensions", &T::mVertexExtensions);
  members.Add("mFragmentExtensions", &T::mFragmentExtensions);
}

void MetaBuilder<R7EffectBinary>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "r7fxb";
  d.AddFlags(eMetaClassFlag_VideoMemory);
  static MetaOperationDescription sOps[5];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &R7EffectBinary::OnSerialize);
  ops.Add(eMetaOp_PostSerialize, &R7EffectBinary::OnPostSerialize);
  ops.Add(eMetaOp_AddToCache, &R7EffectBinary::OnAddToCache);
  ops.Add(eMetaOp_DeleteObject, &R7EffectBinary::OnDeleteObject);
  ops.Add(eMetaOp_GetVideoMemorySize, &R7EffectBinary::OnGetVideoMemorySize);

  static MetaMemberDescription sMembers[5];
  MetaMemberList<R7EffectBinary> members(d, sMembers);
  members.Add("mStateCrc", &R7EffectBinary::mStateCrc);
  members.Add("mVersion", &R7EffectBinary::mVersion);
  members.Add("mEffectType", &R7EffectBinary::mEffectType);
  members.Add("mEffectFeatures", &R7EffectBinary::mEffectFeatures);
  members.Add("mEffectTechnique", &R7EffectBinary::mEffectTechnique);
}
