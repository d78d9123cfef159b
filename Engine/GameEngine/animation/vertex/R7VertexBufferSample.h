// R7VertexBufferSample<D, A>: the value type of vertex animation: one shared
// reference to a block of per-vertex samples (R7VertexSampleDataBase), or
// none. D says what the samples are: positions (R7PositionSampleData) or
// normals (R7NormalSampleData); A names the allocator of stored blocks.
// Copying a value shares the block; a value about to change takes a private
// copy first (R7VertexSampleDataBase::MakeUnique).
//
// Beside the type, the key rules every keyframed, compressed and single
// vertex value follows:
//   - BlendKeys (two knot keys): the first key's samples moved toward the
//     second's by u, in a private block (grown to the second's count); with
//     no first block and u above 0.999999 the second key's block itself.
//     The keys themselves are never changed.
//   - CatmullRomCurve: the result is a private copy of the first control
//     value P0 whatever u is; normals are then normalised.
//   - Without keys: no block.
//
// Threads: as R7VertexSampleDataBase.
#pragma once

#include <cstdint>

#include "animation/values/KeyInterpolation.h"
#include "animation/vertex/R7VertexSampleDataBase.h"
#include "meta/MetaClassDescription.h"

struct R7PositionSampleData {};
struct R7NormalSampleData {};

template <class D, class A>
struct R7VertexBufferSample {
  R7VertexBufferSample() = default;                 // no block
  explicit R7VertexBufferSample(R7VertexSampleDataBase* block) : mpSamples(block) {}

  // A deep copy of source's samples into this value's own block.
  void CopySamples(const R7VertexBufferSample& source);
  R7VertexSampleDataBase* Get() { return R7VertexSampleDataBase::Get(mpSamples); }
  R7VertexSampleDataBase* MakeUnique() { return R7VertexSampleDataBase::MakeUnique(mpSamples); }
  // Equal when both have no block or their blocks hold the same samples.
  bool operator==(const R7VertexBufferSample& other) const {
    if (mpSamples == other.mpSamples) return true;
    if (!mpSamples || !other.mpSamples) return false;
    return *mpSamples == *other.mpSamples;
  }

  Ptr<R7VertexSampleDataBase> mpSamples;           // shared block, or null
};

using R7PositionSample = R7VertexBufferSample<R7PositionSampleData, R7HeapAllocator>;
using R7NormalSample = R7VertexBufferSample<R7NormalSampleData, R7HeapAllocator>;

template <class D, class A>
void R7VertexBufferSample<D, A>::CopySamples(const R7VertexBufferSample& source) {
  R7VertexSampleDataBase* own = MakeUnique();
  if (!own) return;
  const int32_t count = source.mpSamples ? source.mpSamples->mNumVerts : 0;
  if (!own->Resize(count) || count == 0) return;
  if (source.mpSamples->mVertSize == own->mVertSize) {
    std::memcpy(own->mpData, source.mpSamples->mpData, static_cast<size_t>(count) * own->mVertSize);
  }
}

// --- Key rules -------------------------------------------------------------------------------

namespace VertexKeys {

template <class V>
V Blend(const V& a, const V& b, float u) {
  V result = a;
  if (u > 0.999999f && !result.mpSamples) return b;
  R7VertexSampleDataBase empty(GetR7HeapAllocator());
  const R7VertexSampleDataBase& target = b.mpSamples ? *b.mpSamples : empty;
  R7VertexSampleDataBase* own = result.MakeUnique();
  if (own) {
    if constexpr (std::is_same_v<V, R7NormalSample>) {
      own->LerpNormals(target, u, 0);
    } else {
      own->LerpPositions(target, u, 0);
    }
  }
  return result;
}

// A private copy of p0, normalised for normals.
template <class V>
V FromFirst(const V& p0) {
  V result = p0;
  R7VertexSampleDataBase* own = result.MakeUnique();
  if constexpr (std::is_same_v<V, R7NormalSample>) {
    if (own) own->Normalize();
  }
  return result;
}

}  // namespace VertexKeys

template <>
inline R7PositionSample BlendKeys<R7PositionSample>(const R7PositionSample& a, const R7PositionSample& b, float u) {
  return VertexKeys::Blend(a, b, u);
}
template <>
inline R7NormalSample BlendKeys<R7NormalSample>(const R7NormalSample& a, const R7NormalSample& b, float u) {
  return VertexKeys::Blend(a, b, u);
}

template <class D, class A>
class CatmullRomCurve<R7VertexBufferSample<D, A>> {
 public:
  using V = R7VertexBufferSample<D, A>;
  CatmullRomCurve(const V& p0, const V&, const V&, const V&) : mP0(p0) {}
  V Evaluate(float) const { return VertexKeys::FromFirst(mP0); }

 private:
  V mP0;
};

template <class D, class A>
struct AnimatedValueTraits<R7VertexBufferSample<D, A>> {
  using V = R7VertexBufferSample<D, A>;
  static V Default() { return V(); }
  static V Empty(bool) { return V(); }
  static constexpr bool kScalesAdditive = false;
  static V ScaleAdditive(const V& v, float) { return v; }
  static void Assign(V& target, const V& source) { target.mpSamples = source.mpSamples; }
};

// --- Descriptions ------------------------------------------------------------------------------

template <> struct MetaTypeName<R7PositionSampleData> { static constexpr MetaName kName{"R7PositionSampleData"}; };
template <> struct MetaTypeName<R7NormalSampleData> { static constexpr MetaName kName{"R7NormalSampleData"}; };
template <> struct MetaTypeName<R7HeapAllocator> { static constexpr MetaName kName{"R7HeapAllocator"}; };
template <class D, class A> struct MetaTypeName<R7VertexBufferSample<D, A>> {
  static constexpr auto kName = MetaTemplateName<D, A>("R7VertexBufferSample");
};

namespace VertexSampleMeta {
// Operation 74 of both value types: the value's block made private, then
// the block's own operation 74 (R7VertexSampleDataBase::Serialize).
int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);
// Operation 7: a new position or normal mixer.
int32_t CreatePositionMixer(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo);
int32_t CreateNormalMixer(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo);
}  // namespace VertexSampleMeta

// No members, no flags; operations 74 and 7 (the mixer of its kind).
template <class D, class A> struct MetaBuilder<R7VertexBufferSample<D, A>> {
  static void BuildTypeDescription(MetaClassDescription& d) {
    static MetaOperationDescription sOps[2];
    MetaOperationList ops(d, sOps);
    ops.Add(eMetaOp_Serialize, &VertexSampleMeta::Serialize);
    ops.Add(eMetaOp_CreateAnimMixer, std::is_same_v<D, R7NormalSampleData> ? &VertexSampleMeta::CreateNormalMixer
                                                                           : &VertexSampleMeta::CreatePositionMixer);
  }
};
