// R7Effect and R7HlslEffect_D3D: the drawable form of one effect variant, made
// from an effect binary's data (R7EffectBinaryData::CreateEffect): its passes
// with their render states, vertex layouts and, per parameter id, where the
// vertex and pixel shaders read it; and the effect's sampler-state words.
//
// Drawing a group of instances that share the effect: per pass BeginPass,
// then (after the drawer cleared its binding cache) Draw per instance, then
// EndPass; End after the last pass. Draw uploads what the pass reads from the
// instance's parameter chain (newest table first) or the catalogue
// defaults, merges the instance's render state with the pass's, binds the
// vertex array through its per-effect declaration data
// (R7VertexArrayEffectData_D3D, made on first use for the pass's vertex
// slots) and issues the draw calls. Every value already on the device (the
// context's binding cache, the process's stage cache) is not sent again. An
// instance without a vertex array draws nothing: it would draw with whatever
// streams an earlier draw left bound.
//
// Uploads never read past what they were given: a buffer binding sends at
// most the registers its buffer holds from the offset, and a block whose
// length is not whole registers is padded with zeros.
//
// Ownership: an effect belongs to the binary's effect list; passes own their
// shader references (ReleaseShaders drops them).
// Threads: made on the main thread; passes, uploads and draws on the thread
// that executes frames.
#pragma once

#include <cstdint>

#include "D3D9/D3D9.h"
#include "containers/LinkedList.h"
#include "render/device/EffectBindingCache.h"
#include "render/device/R7EffectParameterType.h"
#include "render/device/R7RenderStateBlock.h"

class R7EffectParameterBuffer;
class R7Texture;
struct EffectParameterChain;
struct RenderDrawContext;
struct RenderInst;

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

  // --- Drawing (the thread that executes frames) -------------------------------------------------
  // Sets the pass's shaders and makes it current; an index beyond the passes does nothing.
  void BeginPass(int32_t index);
  void EndPass() { mpCurrentPass = nullptr; }
  // Null shaders; unbinds every stage this effect bound (their sampler words
  // become unknown), the indices, the declaration and the streams it set.
  void End();
  // One instance with the current pass; nothing without one.
  void Draw(const RenderInst& inst, const RenderDrawContext& context);
  // Sends the parameters of `needed` from the chain's tables (newest first),
  // then the defaults of those none of them holds.
  void UploadParameters(const EffectParameterChain& chain, EffectParameterMask needed,
                        const RenderDrawContext& context);
  // The device-level steps of the upload (current pass only).
  void SetBufferParameter(int32_t id, const R7EffectParameterBuffer* buffer, int32_t offset);
  void SetFloatParameter(int32_t id, const float* floats, int32_t floatCount);
  void SetSamplerParameter(int32_t id, R7Texture* texture);
  void BindTextureStage(int32_t id, int32_t stage, R7Texture* texture);

  const Pass* GetCurrentPass() const { return mpCurrentPass; }
  uint32_t GetBoundStages() const { return mBoundStages; }
  int32_t GetStreamCount() const { return mStreamCount; }

  // Per sampler parameter 14..58 (index = id - 14): the effect's sampler
  // words and the mask of the bits in which they override the texture's.
  R7SamplerStateBlock mSamplerStates[kEffectSamplerParameterCount];
  R7SamplerStateBlock mSamplerMasks[kEffectSamplerParameterCount];

 private:
  Pass* mpPasses = nullptr;
  int32_t mPassCount = 0;
  int32_t mPassCapacity = 0;
  Pass* mpCurrentPass = nullptr;
  uint32_t mBoundStages = 0;      // stages (as numbered by EffectDeviceState) bound since the pass began
  int32_t mStreamCount = 0;       // the most vertex streams bound since the last End
};
