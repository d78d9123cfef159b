#include "render/scene/D3DMesh.h"

#include "handles/PropertySet.h"
#include "render/device/R7IndexBuffer.h"
#include "render/device/R7RenderResource.h"
#include "render/device/R7VertexBuffer.h"

namespace {
// The dedicated stream of each attribute slot 0..12.
constexpr int32_t kStreamOfAttribute[kVertexComponentSlots] = {
    D3DMesh::eStream_Position,    D3DMesh::eStream_UV1,          D3DMesh::eStream_Normal,
    D3DMesh::eStream_BlendWeight, D3DMesh::eStream_BlendIndex,   D3DMesh::eStream_Color,
    D3DMesh::eStream_Attribute6,  D3DMesh::eStream_Tangent,      D3DMesh::eStream_SmoothNormal,
    D3DMesh::eStream_UV2,         D3DMesh::eStream_UV3,          D3DMesh::eStream_UV4,
    D3DMesh::eStream_Attribute12};

bool Carries(const R7VertexBuffer* stream, int32_t slot) {
  return stream && stream->GetComponent(slot).mType != eVTypeNone;
}
}  // namespace

D3DMesh::TriangleSet::TriangleSet() {
  for (int& index : mTxIndex) index = -1;
}

D3DMesh::D3DMesh() = default;

D3DMesh::D3DMesh(const D3DMesh& other)
    : mName(other.mName),
      mVersion(other.mVersion),
      mFlags(other.mFlags),
      mTriangleStripState(other.mTriangleStripState),
      mAnimatedVertexCount(other.mAnimatedVertexCount),
      mBoundingBox(other.mBoundingBox),
      mBoundingSphere(other.mBoundingSphere),
      mTriangleSets(other.mTriangleSets),
      mVertexAnimations(other.mVertexAnimations),
      mBonePalettes(other.mBonePalettes),
      mLocalTransformPalettes(other.mLocalTransformPalettes),
      mSkinningData(other.mSkinningData),
      mBoneData(other.mBoneData),
      mTextures(other.mTextures),
      mDiffuseScale(other.mDiffuseScale),
      mLightMapScale(other.mLightMapScale),
      mShadowMapScale(other.mShadowMapScale),
      mDetailScale(other.mDetailScale),
      mScaledUVScale(other.mScaledUVScale),
      mToolAnimatedVertexEntries(other.mToolAnimatedVertexEntries),
      mToolAnimatedVertexGroupEntries(other.mToolAnimatedVertexGroupEntries),
      mToolProps(other.mToolProps),
      mMeshKeyPrefix(other.mMeshKeyPrefix),
      mPositionSamples(other.mPositionSamples),
      mNormalSamples(other.mNormalSamples),
      mMinExtent(other.mMinExtent),
      mMaxExtent(other.mMaxExtent) {}

D3DMesh::~D3DMesh() { ReleaseBuffers(); }

int32_t D3DMesh::GetVertexCount() const {
  if (const R7VertexBuffer* s = mpStreams[eStream_Interleaved]) return s->mNumVerts;
  if (const R7VertexBuffer* s = mpStreams[eStream_Position]) return s->mNumVerts;
  return 0;
}

R7VertexBuffer* D3DMesh::GetAttributeStream(int32_t slot) const {
  if (slot < 0 || slot >= kVertexComponentSlots) return nullptr;
  const int32_t order[] = {eStream_Interleaved, eStream_SecondInterleaved, eStream_SoftwareSkinning,
                           kStreamOfAttribute[slot]};
  for (int32_t s : order) {
    if (Carries(mpStreams[s], slot)) return mpStreams[s];
  }
  return nullptr;
}

bool D3DMesh::HasAttribute(int32_t slot) const { return GetAttributeStream(slot) != nullptr; }

D3DMesh::VertexAnimation* D3DMesh::FindVertexAnimation(const Symbol& name) {
  for (VertexAnimation& animation : mVertexAnimations) {
    if (animation.mName == name) return &animation;
  }
  return nullptr;
}

PropertySet* D3DMesh::GetMeshProperties() const { return mhMeshProperties.GetHandleObjectPointer(); }

Symbol D3DMesh::MakePropertyKey(const Symbol& prefix, const char* text) {
  Symbol key = prefix;
  key.Concat(" - ");
  key.Concat(text);
  return key;
}

Symbol D3DMesh::MakeMeshKey(const char* text) const { return MakePropertyKey(mMeshKeyPrefix, text); }

void D3DMesh::SetFrameStamps(uint64_t stamps) {
  R7RenderResource::SetFrameStamp(mpIndexBuffer, stamps);
  for (R7VertexBuffer* stream : mpStreams) R7RenderResource::SetFrameStamp(stream, stamps);
}

void D3DMesh::ReleaseBuffers() {
  mOnDestroyed.Call(this, ::GetTypeDescription<D3DMesh>());
  mOnDestroyed.Clear();
  R7RenderResource::Destroy(mpIndexBuffer);
  mpIndexBuffer = nullptr;
  for (R7VertexBuffer*& stream : mpStreams) {
    R7RenderResource::Destroy(stream);
    stream = nullptr;
  }
}

void D3DMesh::SetIndexBuffer(R7IndexBuffer* buffer) {
  if (buffer == mpIndexBuffer) return;
  R7RenderResource::Destroy(mpIndexBuffer);
  mpIndexBuffer = buffer;
}

void D3DMesh::SetStream(int32_t slot, R7VertexBuffer* buffer) {
  if (slot < 0 || slot >= kStreamCount || buffer == mpStreams[slot]) return;
  R7RenderResource::Destroy(mpStreams[slot]);
  mpStreams[slot] = buffer;
}
