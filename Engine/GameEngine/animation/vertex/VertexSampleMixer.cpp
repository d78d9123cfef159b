// The vertex-sample mixers and the operations of the vertex-sample value
// types (VertexSampleMixer.h, R7VertexBufferSample.h).
#include "animation/vertex/VertexSampleMixer.h"

#include <cstring>

#include "animation/playback/MixerFactories.h"
#include "animation/playback/ValueMixing.h"
#include "core/MemoryPool.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

static_assert(sizeof(R7PositionMixer) <= kPoolBlockSize_AnimationMixerBase, "a mixer must fit the mixer pool's block");

namespace {

// The vertex count of the output being mixed on this thread: every
// candidate starts with that many zero samples.
thread_local int32_t tOutputCount = 0;

template <class V>
struct VertexTraits {
  static constexpr bool kNormals = std::is_same_v<V, R7NormalSample>;
  static constexpr bool kAdditive = true;

  static void AddScaled(R7VertexSampleDataBase& to, const R7VertexSampleDataBase& from, float w) {
    if constexpr (kNormals) {
      to.AddScaledNormals(from, w, 0);
    } else {
      to.AddScaledPositions(from, w, 0);
    }
  }
  static void StartAdditive(V& a) { a.mpSamples = nullptr; }
  static void Start(ComputedValue<V>& r) {
    r.mValue.mpSamples = nullptr;
    if (R7VertexSampleDataBase* block = R7VertexSampleDataBase::MakeUniqueTemp(r.mValue.mpSamples)) {
      block->Resize(tOutputCount);
    }
    r.mAdditiveValue.mpSamples = nullptr;
    r.mContribution = 0.0f;
    r.mPassThrough = 1.0f;
  }
  // Additive samples summed with the pass-through weight; a lone full-weight
  // source is shared.
  static void Accumulate(V& sum, const V& additive, float weight) {
    if (weight > 0.999999f && !sum.mpSamples) {
      sum.mpSamples = additive.mpSamples;
      return;
    }
    R7VertexSampleDataBase* own = R7VertexSampleDataBase::MakeUnique(sum.mpSamples);
    if (own && additive.mpSamples) AddScaled(*own, *additive.mpSamples, weight);
  }
  static void GroupBegin(V& group) { group.mpSamples = nullptr; }
  static void GroupAdd(V& group, const V& candidate, float w) {
    if (w > 0.999999f && !group.mpSamples) {
      group.mpSamples = candidate.mpSamples;
      return;
    }
    R7VertexSampleDataBase* own = R7VertexSampleDataBase::MakeUniqueTemp(group.mpSamples);
    if (own && candidate.mpSamples) AddScaled(*own, *candidate.mpSamples, w);
  }
  // Into the output: a private heap block holding the source's samples (no
  // block stays no block).
  static void Assign(V& to, const V& from) {
    if (!from.mpSamples) {
      to.mpSamples = nullptr;
      return;
    }
    to.CopySamples(from);
  }
  static void Blend(V& result, const V& group, float w) {
    R7VertexSampleDataBase* own = result.MakeUnique();
    if (!own || !group.mpSamples) return;
    if constexpr (kNormals) {
      own->LerpNormals(*group.mpSamples, w, 0);
    } else {
      own->LerpPositions(*group.mpSamples, w, 0);
    }
  }
  static void Finish(V& result) {
    R7VertexSampleDataBase* own = result.MakeUnique();
    if constexpr (kNormals) {
      if (own) own->Normalize();
    }
  }
};

}  // namespace

template <class D, class A>
void AnimationMixer<R7VertexBufferSample<D, A>>::ComputeValue(void* pRecord, PlaybackController*, float,
                                                              const float* contribution) {
  auto& out = *static_cast<ComputedValue<Value>*>(pRecord);
  R7VertexSampleDataBase* own = out.mValue.Get();
  const int32_t outer = tOutputCount;  // a mixer inside a mixer keeps the outer count
  tOutputCount = own ? own->mNumVerts : 0;
  ValueMixing::Mix<Value, VertexTraits<Value>>(*this, out, contribution);
  tOutputCount = outer;
}

template class AnimationMixer<R7PositionSample>;
template class AnimationMixer<R7NormalSample>;

namespace VertexSampleMeta {

int32_t Serialize(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pStream) {
  // Both value types have the same layout: one block reference.
  auto* value = static_cast<R7PositionSample*>(pObj);
  R7VertexSampleDataBase* block = value->MakeUnique();
  if (!block) return eMetaOpResult_OutOfMemory;
  const int32_t r = Meta::PerformSerialize(block, GetTypeDescription<R7VertexSampleDataBase>(), nullptr, static_cast<MetaStream*>(pStream));
  return r == eMetaOpResult_Succeeded ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

int32_t CreatePositionMixer(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo) {
  return CreateAnimMixer<R7PositionMixer>(pObj, d, m, pInfo);
}

int32_t CreateNormalMixer(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo) {
  return CreateAnimMixer<R7NormalMixer>(pObj, d, m, pInfo);
}

}  // namespace VertexSampleMeta
