// R7Effect and R7HlslEffect_D3D: the drawable form of one effect variant, made
// from an effect binary's data (R7EffectBinaryData::CreateEffect): its passes
// with their render states, vertex layouts and, per parameter id, where the
// vertex and pixel shaders read it; and the effect's sampler-state words.
//
// Provisional: only the data the binary fills is built here; beginning and
// ending passes, parameter upload and drawing come with the effect-object
// layer.
//
// Ownership: an effect belongs to the binary's effect list; passes own their
// shader references (ReleaseShaders drops them).
// Threads: made on the main thread, used by the render thread.
#pragma once

#include <cstdint>

#include "D3D9/D3D9.h"
#include "containers/LinkedList.h"
#include "render/device/R7EffectParameterType.h"
#include "render/device/R7RenderStateBlock.h"

class R7Effect : public ListNode<R7Effect, 0> {
 public:
  R7Effect(int32_t type, uint32_t features, uint32_t variance, const EffectParameterMask& needed);
  virtual ~R7Effect() = default;
  R7Effect(const R7Effect&) = delete;
  R7Effect& operator=(const R7Effect&) = delete;

  int32_t GetType() const { return mEffectType; }

  int32_t mEffectType;
  uint32_t mEffectFeatures;
  uint32_t mVariance;
  EffectParameterMask mNeededParameters;  // what any pass may read
};

class R7HlslEffect_D3D : public R7Effect {
 public:
  // Where one shader reads one parameter: the first register (for a sampler,
  // the sampler number) and the register count; count 0: not read.
  struct ConstantRange {
    int32_t mFirst = 0;
    int32_t mCount = 0;
  };
  struct Pass {
    IDirect3DVertexShader9* mpVertexShader = nullptr;  // owned reference, or null
    IDirect3DPixelShader9* mpPixelShader = nullptr;    // owned reference, or null
    uint32_t mVertexDecl = 0;                          // vertex component slot flags
    ConstantRange mVertexConstants[eEffectParameter_Count];
    ConstantRange mPixelConstants[eEffectParameter_Count];
    R7RenderStateBlock mStateBlock;                    // the default block
    R7RenderStateBlock mStateMask;                     // the default block
    EffectParameterMask mNeededParameters;

    void ReleaseShaders();                             // drops both references
  };

  R7HlslEffect_D3D(int32_t type, uint32_t features, uint32_t variance, const EffectParameterMask& needed);
  ~R7HlslEffect_D3D() override;                        // releases every pass's shaders

  // Room for `count` passes in all; false when the memory is refused.
  bool ReservePasses(int32_t count);
  // A new default pass at the end (capacity doubles from at least 4), or null.
  Pass* AppendPass();
  Pass* GetPass(int32_t index) { return index >= 0 && index < mPassCount ? &mpPasses[index] : nullptr; }
  int32_t GetPassCount() const { return mPassCount; }
  // Releases the shaders of every pass.
  void ReleaseShaders();
  // Forgets passes beyond `count` (their shaders must have been released).
  void SetPassCount(int32_t count);

  // Per sampler parameter 14..58 (index = id - 14): the effect's sampler
  // words and the mask of the bits in which they override the texture's.
  R7SamplerStateBlock mSamplerStates[kEffectSamplerParameterCount];
  R7SamplerStateBlock mSamplerMasks[kEffectSamplerParameterCount];

 private:
  Pass* mpPasses = nullptr;
  int32_t mPassCount = 0;
  int32_t mPassCapacity = 0;
};
