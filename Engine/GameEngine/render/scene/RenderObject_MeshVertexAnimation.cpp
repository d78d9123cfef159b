// RenderObject_Mesh vertex animation: the position and normal mixers that
// playing animations give each mesh instance's vertex animations, and the
// step that mixes them into the instance's animated vertices.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "animation/playback/MixerFactories.h"
#include "animation/vertex/R7VertexBufferSample.h"
#include "core/ScratchStack.h"
#include "handles/ComputedValue.h"
#include "render/device/R7Texture.h"
#include "render/device/R7VertexBuffer.h"
#include "render/device/RenderFrameUpdateList.h"
#include "render/scene/D3DMesh.h"
#include "render/scene/RenderObject_Mesh.h"

namespace {

constexpr int32_t kKindPositions = 65;
constexpr int32_t kKindNormals = 66;
// A mix below this has no say over the base samples.
constexpr float kVertexMixThreshold = 1e-6f;

// Mixes one vertex animation's mixer into the accumulator at first..first +
// count; true when it had a say.
template <class V>
bool MixVertexAnimation(AnimationValueInterfaceBase* mixer, Ptr<R7VertexSampleDataBase>& accumulator, int32_t first,
                        int32_t count) {
  constexpr bool kNormals = std::is_same_v<V, R7NormalSample>;
  bool applied = false;
  // The mixer's blocks come from the scratch stack; they are dropped before
  // it is rewound.
  const uint32_t mark = ScratchStack::GetMark();
  {
    ComputedValue<V> r;
    if (R7VertexSampleDataBase* block = R7VertexSampleDataBase::MakeUniqueTemp(r.mValue.mpSamples)) {
      block->Resize(count > 0 ? count : 0);
    }
    const float full = 1.0f;
    mixer->ComputeValue(&r, nullptr, 0.0f, &full);
    const bool weighted = r.mContribution > kVertexMixThreshold && r.mValue.mpSamples;
    // An additive part counts on its own, so an animation made only of
    // offsets still moves the vertices.
    if (weighted || r.mAdditiveValue.mpSamples) {
      if (R7VertexSampleDataBase* target = R7VertexSampleDataBase::MakeUnique(accumulator)) {
        if constexpr (kNormals) {
          if (weighted) target->LerpNormals(*r.mValue.mpSamples, r.mContribution, first);
          if (r.mAdditiveValue.mpSamples) target->AddNormals(*r.mAdditiveValue.mpSamples, first);
        } else {
          if (weighted) target->LerpPositions(*r.mValue.mpSamples, r.mContribution, first);
          if (r.mAdditiveValue.mpSamples) target->AddPositions(*r.mAdditiveValue.mpSamples, first);
        }
        applied = true;
      }
    }
  }
  ScratchStack::SetMark(mark);
  return applied;
}

// A dynamic stream of count vertices carrying three floats at `attribute`.
R7VertexBuffer* MakeAnimatedStream(int32_t attribute, int32_t count) {
  auto* stream = new R7VertexBuffer();
  stream->SetComponent(attribute, 0, 3, eVTypeFloat);
  stream->mNumVerts = count;
  stream->mVertSize = R7VertexSampleDataBase::kSampleSize;
  stream->mUsage = eResourceUsage_Dynamic;
  return stream;
}

// Queues this frame's samples for the stream; the device buffer is made by
// the first fill and refilled in place after that.
void QueueSamples(RenderFrameUpdateList* updates, R7VertexBuffer* stream, const R7VertexSampleDataBase* samples) {
  if (!updates || !stream || !samples || !samples->mpData) return;
  auto* staging = static_cast<uint8_t*>(updates->QueueVertexBufferFill(
      stream, nullptr, stream->mNumVerts, R7VertexSampleDataBase::kSampleSize, eResourceUsage_Dynamic));
  if (!staging) return;
  const int32_t copied = std::min(samples->mNumVerts, stream->mNumVerts);
  const size_t bytes = static_cast<size_t>(stream->mNumVerts) * R7VertexSampleDataBase::kSampleSize;
  size_t filled = 0;
  if (copied > 0 && samples->mVertSize == R7VertexSampleDataBase::kSampleSize) {
    filled = static_cast<size_t>(copied) * R7VertexSampleDataBase::kSampleSize;
    std::memcpy(staging, samples->mpData, filled);
  }
  // Vertices the samples do not reach are zero rather than left undefined.
  if (filled < bytes) std::memset(staging + filled, 0, bytes - filled);
}

}  // namespace

void RenderObject_Mesh::MeshInstance::CreateAnimatedStreams(const D3DMesh& mesh) {
  if (mesh.mAnimatedVertexCount <= 0) return;
  if (!mpAnimatedPositions) mpAnimatedPositions = MakeAnimatedStream(0, mesh.mAnimatedVertexCount);
  if (!mpAnimatedNormals) mpAnimatedNormals = MakeAnimatedStream(2, mesh.mAnimatedVertexCount);
}

// A value whose type does not fit its kind's mixer is refused: the mixer
// evaluates it into a record of its own type.
bool RenderObject_Mesh::AddVertexAnimatedValue(PlaybackController* controller, AnimationValueInterfaceBase* value) {
  if (!controller || !value || value->mName == Symbol()) return false;
  PrepareToDraw();
  const int32_t kind = value->GetKindByte();
  MetaClassDescription* type = kind == kKindPositions ? GetTypeDescription<R7PositionSample>()
                               : kind == kKindNormals ? GetTypeDescription<R7NormalSample>()
                                                      : nullptr;
  if (type && value->GetValueType() != type) return false;
  bool taken = false;
  auto take = [&](MeshInstance& instance) {
    D3DMesh* mesh = instance.GetMesh();
    if (!mesh) return;
    const int32_t count = std::min(mesh->mVertexAnimations.GetSize(), instance.mVertexAnimationInstances.GetSize());
    for (int32_t i = 0; i < count; ++i) {
      if (mesh->mVertexAnimations[i].mName != value->mName) continue;
      taken = true;
      if (!type) return;  // a vertex kind without a mixer of its own
      VertexAnimationInstance& animation = instance.mVertexAnimationInstances[i];
      Ptr<AnimationValueInterfaceBase>& mixer =
          kind == kKindPositions ? animation.mpPositionsMixer : animation.mpNormalsMixer;
      if (!mixer) mixer = CreateMixerForType(type);
      if (mixer) mixer->AddValue(controller, value, HandleBase(), nullptr);
      return;
    }
  };
  take(mBaseMeshInstance);
  for (MeshInstance& instance : mMeshInstanceList) take(instance);
  return taken;
}

void RenderObject_Mesh::MeshInstance::UpdateVertexAnimation(RenderFrameUpdateList* updates) {
  mbPositionsAnimated = false;
  mbNormalsAnimated = false;
  D3DMesh* mesh = GetMesh();
  if (!mesh || mVertexAnimationInstances.GetSize() == 0) return;
  mpAnimatedPositionSamples = mesh->mPositionSamples;
  mpAnimatedNormalSamples = mesh->mNormalSamples;
  const int32_t count = std::min(mesh->mVertexAnimations.GetSize(), mVertexAnimationInstances.GetSize());
  for (int32_t i = 0; i < count; ++i) {
    const D3DMesh::VertexAnimation& range = mesh->mVertexAnimations[i];
    VertexAnimationInstance& animation = mVertexAnimationInstances[i];
    if (AnimationValueInterfaceBase* mixer = animation.mpPositionsMixer.get()) {
      if (MixVertexAnimation<R7PositionSample>(mixer, mpAnimatedPositionSamples, range.mStartIndex,
                                               range.mNumVertices)) {
        mbPositionsAnimated = true;
      }
    }
    if (AnimationValueInterfaceBase* mixer = animation.mpNormalsMixer.get()) {
      if (MixVertexAnimation<R7NormalSample>(mixer, mpAnimatedNormalSamples, range.mStartIndex, range.mNumVertices)) {
        mbNormalsAnimated = true;
      }
    }
  }
  // Variants 2 and 3 draw both streams, so when either was animated both are
  // filled: the other with the mesh's own samples.
  if (mbPositionsAnimated || mbNormalsAnimated) {
    QueueSamples(updates, mpAnimatedPositions, mpAnimatedPositionSamples.get());
    QueueSamples(updates, mpAnimatedNormals, mpAnimatedNormalSamples.get());
  }
}
