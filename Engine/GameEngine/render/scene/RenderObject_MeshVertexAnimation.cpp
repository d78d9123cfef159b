// RenderObject_Mesh vertex animation: the position and normal mixers that
// playing animations give each mesh instance's vertex animations, and the
// step that mixes them into the instance's animated vertices.
#include <algorithm>
#include <type_traits>

#include "animation/playback/MixerFactories.h"
#include "animation/values/ComputedValue.h"
#include "animation/vertex/R7VertexBufferSample.h"
#include "core/ScratchStack.h"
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

}  // namespace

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

void RenderObject_Mesh::MeshInstance::UpdateVertexAnimation() {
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
}
