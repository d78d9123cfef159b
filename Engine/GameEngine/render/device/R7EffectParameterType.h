// R7EffectParameterType: the ids of every value the engine hands to a shader.
// Ids 0-13 are parameter buffers (blocks of floats in constant registers),
// ids 14-58 samplers (textures). EffectParameterMask is the set of ids a pass
// or an effect reads.
//
// Provisional: the catalogue that names each id and describes its buffer is
// not built yet; only the id ranges are declared here.
#pragma once

#include <cstdint>

#include "containers/BitSet.h"
#include "meta/MetaTypeName.h"

enum R7EffectParameterType : int32_t {
  eEffectParameter_FirstBuffer = 0,
  eEffectParameter_FirstSampler = 14,
  eEffectParameter_Count = 59,
};

constexpr int32_t kEffectBufferParameterCount = eEffectParameter_FirstSampler;                      // 14
constexpr int32_t kEffectSamplerParameterCount = eEffectParameter_Count - eEffectParameter_FirstSampler;  // 45

inline bool IsEffectParameter(int32_t id) { return id >= 0 && id < eEffectParameter_Count; }
inline bool IsEffectSamplerParameter(int32_t id) {
  return id >= eEffectParameter_FirstSampler && id < eEffectParameter_Count;
}

template <> struct MetaTypeName<R7EffectParameterType> { static constexpr MetaName kName{"R7EffectParameterType"}; };

using EffectParameterMask = BitSet<R7EffectParameterType, eEffectParameter_Count>;
