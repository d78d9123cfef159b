// R7EffectPreloadPackage ("r7fxbpreloadpack"): the effects a stretch of play
// used and how many seconds after the first recorded use each was first
// needed, so that a later run can create their shaders ahead of time
// (R7EffectPreloadManager). Both arrays are written sorted by mTimeNeeded,
// earliest first.
//
// Ownership: an ordinary resource, made, cached and freed through handles.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "meta/MetaClassDescription.h"

class R7EffectPreloadPackage {
 public:
  // One effect binary: the type and the features as requested (unresolved).
  struct EffectEntry {
    int32_t mEffectType = 0;     // R7EffectType
    uint32_t mFeatures = 0;      // R7EffectFeatures as requested
    float mTimeNeeded = 0.0f;    // seconds from the first recorded use
  };
  // One effect of a binary: its variance and the blend mode it was drawn with.
  struct VarianceEntry {
    int32_t mEffectType = 0;
    uint32_t mFeatures = 0;
    uint32_t mVariance = 0;      // R7EffectVariance
    int32_t mBlendMode = -1;     // BlendMode, or -1 for none
    float mTimeNeeded = 0.0f;
  };

  // 22: nothing to keep; the name lives in the handle's record.
  static int32_t OnSetObjectName(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pName);

  DCArray<EffectEntry> mEffectEntries;
  DCArray<VarianceEntry> mVarianceEntries;
};

template <> struct MetaTypeName<R7EffectPreloadPackage> {
  static constexpr MetaName kName{"R7EffectPreloadPackage"};
};
template <> struct MetaTypeName<R7EffectPreloadPackage::EffectEntry> {
  static constexpr MetaName kName{"R7EffectPreloadPackage::EffectEntry"};
};
template <> struct MetaTypeName<R7EffectPreloadPackage::VarianceEntry> {
  static constexpr MetaName kName{"R7EffectPreloadPackage::VarianceEntry"};
};

// Extension "r7fxbpreloadpack"; members mEffectEntries, mVarianceEntries; id 22.
template <> struct MetaBuilder<R7EffectPreloadPackage> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaBuilder<R7EffectPreloadPackage::EffectEntry> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaBuilder<R7EffectPreloadPackage::VarianceEntry> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
