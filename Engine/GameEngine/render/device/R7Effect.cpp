/*
 * Holds an effect's pass array and turns render instances into Direct3D 9 calls. Draw sends
 * parameters, then render state, then vertex streams, then one draw call per range, working from
 * the pass that BeginPass made current. Parameter values go from the chain walk through the
 * per-type setters down to shader registers or texture stages. Two layers of memory suppress
 * repeated sends: the binding cache passed in with the context, and the process-wide
 * EffectDeviceState. That second layer must match the device, so End resets its entries together
 * with the bindings it removes.
 */
#include "render/device/R7Effect.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

#include "core/MainHeap.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/EffectParameterTable.h"
#include "render/device/R7EffectParameterBuffer.h"
#include "render/device/R7Texture.h"
#include "render/device/R7VertexArray.h"
#include "render/device/R7VertexArrayEffectData_D3D.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"
#include "render/scene/EffectParameterChain.h"
#include "render/scene/RenderDrawState.h"
#include "render/scene/RenderInst.h"
#include "render/scene/FrameTargetTable.h"

R7Effect::R7Effect(int32_t type, uint32_t features, uint32_t variance, const EffectParameterMask& needed)
    : mEffectType(type), mEffectFeatures(features), mVariance(variance), mNeededParameters(needed) {}

// Clearing the pointers makes a second call harmless, which matters because the destructor
// releases again whatever an earlier caller already released.
void R7HlslEffect_D3D::Pass::ReleaseShaders() {
  if (mpVertexShader) mpVertexShader->Release();
  if (mpPixelShader) mpPixelShader->Release();
  mpVertexShader = nullptr;
  mpPixelShader = nullptr;
}

R7HlslEffect_D3D::R7HlslEffect_D3D(int32_t type, uint32_t features, uint32_t variance,
                                   const EffectParameterMask& needed)
    : R7Effect(type, features, variance, needed) {}

// Pass has no destructor of its own that drops references, so the shaders must be released before
// the passes are destroyed and their memory freed.
R7HlslEffect_D3D::~R7HlslEffect_D3D() {
  ReleaseShaders();
  for (int32_t i = 0; i < mPassCount; ++i) mpPasses[i].~Pass();
  MainHeap::Free(mpPasses);
}

// Allocates before touching the old array, so a refused allocation leaves the passes as they were.
// The copies take over the shader references without AddRef, which balances because destroying the
// old passes releases nothing. Growth moves the passes: a Pass pointer taken earlier, the current
// pass included, does not survive it.
bool R7HlslEffect_D3D::ReservePasses(int32_t count) {
  if (count <= mPassCapacity) return true;
  auto* grown = static_cast<Pass*>(MainHeap::Alloc(sizeof(Pass) * static_cast<size_t>(count), alignof(Pass)));
  if (!grown) return false;
  for (int32_t i = 0; i < mPassCount; ++i) ::new (&grown[i]) Pass(mpPasses[i]);
  for (int32_t i = 0; i < mPassCount; ++i) mpPasses[i].~Pass();
  MainHeap::Free(mpPasses);
  mpPasses = grown;
  mPassCapacity = count;
  return true;
}

R7HlslEffect_D3D::Pass* R7HlslEffect_D3D::AppendPass() {
  if (mPassCount == mPassCapacity) {
    // Growth from an empty array runs 4, 8, 16; after ReservePasses(1) the next step is 4, since
    // doubling gives only 2.
    const int32_t doubled = mPassCapacity * 2;
    if (!ReservePasses(doubled < 4 ? 4 : doubled)) return nullptr;
  }
  return ::new (&mpPasses[mPassCount++]) Pass();
}

void R7HlslEffect_D3D::ReleaseShaders() {
  for (int32_t i = 0; i < mPassCount; ++i) mpPasses[i].ReleaseShaders();
}

// Passes are destroyed from the end and the memory is kept, so later appends up to the old
// capacity need no allocation. A count above the present one changes nothing, and a negative one
// counts as 0.
void R7HlslEffect_D3D::SetPassCount(int32_t count) {
  if (count < 0) count = 0;
  while (mPassCount > count) mpPasses[--mPassCount].~Pass();
}

// --- Drawing ---------------------------------------------------------------------------------------

namespace {

// The engine's primitive types are the device's for 1..6 (point list ..
// triangle fan); any other value draws as 0, which the device refuses.
D3DPRIMITIVETYPE DevicePrimitiveType(uint8_t type) {
  return (type >= 1 && type <= 6) ? static_cast<D3DPRIMITIVETYPE>(type) : static_cast<D3DPRIMITIVETYPE>(0);
}

using Word = EffectBindingCache::Word;

// Lets the upload stop walking the chain, and skip the defaults, as soon as each wanted parameter
// has been supplied.
bool AnyNeeded(const EffectParameterMask& mask) {
  for (int i = 0; i < EffectParameterMask::kWordCount; ++i) {
    if (mask.mWords[i] != 0) return true;
  }
  return false;
}

// The texture a sampler reads for a render-target id of the frame's table.
R7Texture* ResolveRenderTarget(const RenderDrawContext& context, int32_t id) {
  // Null, for want of a table or of a texture, makes the upload treat the parameter as not
  // supplied, so an older table or the default can still fill it.
  return context.mpTargetTable ? context.mpTargetTable->GetReadTexture(id) : nullptr;
}

// The binding cache stores addresses as plain words for comparison only; it holds no reference to
// what they point at.
Word AsWord(const void* pointer) { return static_cast<Word>(reinterpret_cast<uintptr_t>(pointer)); }

// Sends `registers` registers from `floats`, of which only `floatCount` may
// be read: a last partial register goes through a zero-padded copy.
template <class SetConstants>
void SendRegisters(SetConstants set, int32_t first, const float* floats, int32_t floatCount, int32_t registers) {
  // With 6 floats and 2 registers, one whole register is sent, then a second made of floats 4 and
  // 5 and two zeros. If the shader reads only 1 register, the partial one is not sent at all.
  const int32_t whole = std::min(registers, floatCount / 4);
  if (whole > 0) set(first, floats, whole);
  if (whole < registers && floatCount > whole * 4) {
    float last[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::memcpy(last, floats + whole * 4, sizeof(float) * static_cast<size_t>(floatCount - whole * 4));
    set(first + whole, last, 1);
  }
}

}  // namespace

void R7HlslEffect_D3D::BeginPass(int32_t index) {
  // The caches below are the device thread's and unsynchronised.
  assert(RenderThread::IsRenderContextThread());
  // An index out of range leaves the earlier pass current, with its shaders still set.
  if (index < 0 || index >= mPassCount) return;
  Pass& pass = mpPasses[index];
  if (IDirect3DDevice9* device = RenderDevice::GetDevice()) {
    device->SetVertexShader(pass.mpVertexShader);
    device->SetPixelShader(pass.mpPixelShader);
  }
  mpCurrentPass = &pass;
  mBoundStages = 0;
}

void R7HlslEffect_D3D::End() {
  assert(RenderThread::IsRenderContextThread());
  IDirect3DDevice9* device = RenderDevice::GetDevice();
  EffectDeviceState& state = EffectDeviceState::Get();
  if (device) {
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
  }
  // Only stages marked by this effect are visited, so a bit in mBoundStages must stand for the
  // same stage number here as in BindTextureStage.
  for (int32_t stage = 0; stage < EffectDeviceState::kStageCount; ++stage) {
    if (!(mBoundStages & (1u << stage))) continue;
    if (device) device->SetTexture(EffectDeviceState::DeviceSampler(stage), nullptr);
    // The remembered texture must go together with the device's: otherwise a later bind of the
    // same texture would return early and leave the stage empty.
    state.mpStageTextures[stage] = nullptr;
    // The unknown word forces the next bind on this stage to send each sampler field instead of
    // only the differences.
    state.mStageSamplerWords[stage] = EffectDeviceState::kUnknownSamplerWord;
  }
  mBoundStages = 0;
  if (device) {
    device->SetIndices(nullptr);
    device->SetVertexDeclaration(nullptr);
    for (int32_t stream = 0; stream < mStreamCount; ++stream) {
      device->SetStreamSource(static_cast<uint32_t>(stream), nullptr, 0, 0);
    }
  }
  mStreamCount = 0;
  // Draw skips the vertex setup when array and slots match the last ones. As the streams have just
  // been unbound, that memory has to be dropped even if the next effect draws the same array.
  state.mpLastVertexArray = nullptr;
  state.mLastVertexDecl = 0;
}

void R7HlslEffect_D3D::Draw(const RenderInst& inst, const RenderDrawContext& context) {
  Pass* pass = mpCurrentPass;
  IDirect3DDevice9* device = RenderDevice::GetDevice();
  if (!pass || !device) return;
  // Parameters and render state are sent before the vertex array is checked, so an instance
  // without one still changes device state and the caches, and the next instance is compared
  // against that.
  UploadParameters(inst.mChain, pass->mNeededParameters, context);
  RenderDevice::ApplyRenderStateBlock(R7RenderStateBlock::Merge(inst.mRenderState, pass->mStateBlock, pass->mStateMask));

  R7VertexArray* array = inst.mpVertexArray;
  if (!array) return;
  EffectDeviceState& state = EffectDeviceState::Get();
  // The key is the array and the pass's vertex slots, not the effect, although the declaration
  // data is asked for per effect. It therefore relies on End running before another effect draws.
  if (array != state.mpLastVertexArray || pass->mVertexDecl != state.mLastVertexDecl) {
    const R7VertexArrayEffectData_D3D* data =
        array->GetEffectData(R7VertexArrayEffectData_D3D::ClassKey(), this, pass->mVertexDecl);
    device->SetVertexDeclaration(data->mpDeclaration);
    // The clamp keeps the loop inside the fixed stream arrays of the declaration data, whatever
    // count it carries.
    const int32_t count = std::clamp(data->mStreamCount, 0, R7VertexArrayEffectData_D3D::kMaxStreams);
    for (int32_t i = 0; i < count; ++i) {
      device->SetStreamSource(static_cast<uint32_t>(i), data->mpStreams[i], 0, static_cast<uint32_t>(data->mStrides[i]));
      device->SetStreamSourceFreq(static_cast<uint32_t>(i), data->mFrequencies[i]);
    }
    // Keeps the widest count seen, so that End also unbinds streams set by an earlier array with
    // more of them than the last.
    mStreamCount = std::max(mStreamCount, count);
    device->SetIndices(data->mpIndexBuffer);
    state.mpLastVertexArray = array;
    state.mLastVertexDecl = pass->mVertexDecl;
  }

  const bool indexed = array->mpIndexBuffer != nullptr;
  const bool instanced = array->mpMainVertexBuffer != nullptr;
  for (const RenderDrawRange* range = inst.mpDrawRanges; range; range = range->mpNext) {
    const D3DPRIMITIVETYPE type = DevicePrimitiveType(range->mPrimitiveType);
    if (!indexed) {
      // Without indices mStart is the first vertex; in the indexed call below it is the first
      // index.
      device->DrawPrimitive(type, range->mStart, range->mPrimitiveCount);
      continue;
    }
    // The instance count belongs to the range, not the array, so it is sent for each range even
    // when the vertex setup above was skipped.
    if (instanced) device->SetStreamSourceFreq(0, 0x40000000u + range->mInstanceCount);
    // Both vertex bounds are inclusive, hence the 1: indices from 10 to 73 span 64 vertices.
    device->DrawIndexedPrimitive(type, 0, inst.mMinVertexIndex, inst.mMaxVertexIndex - inst.mMinVertexIndex + 1,
                                 range->mStart, range->mPrimitiveCount);
  }
}

// Works on its own copy of the mask and clears a bit once a table has supplied that parameter, so
// the first holder on the walk towards the parents wins and older values are ignored. What is left
// at the end takes the catalogue default.
void R7HlslEffect_D3D::UploadParameters(const EffectParameterChain& chain, EffectParameterMask needed,
                                        const RenderDrawContext& context) {
  if (!mpCurrentPass || !context.mpBindingCache) return;
  EffectBindingCache& cache = *context.mpBindingCache;

  for (const EffectParameterChain* link = &chain; link && AnyNeeded(needed); link = link->mpParent) {
    const EffectParameterTable* table = link->mpTable;
    // A link without a table ends the whole walk, not just this link; parents beyond it are not
    // looked at.
    if (!table) break;
    for (int32_t e = 0; e < table->GetCount(); ++e) {
      const int32_t id = table->GetId(e);
      // The id is checked first because it comes from the table and indexes both the mask and the
      // counters.
      if (!IsEffectParameter(id) || !needed.Test(id)) continue;
      const EffectParameterTable::Word* slot = table->GetSlot(e);
      EffectBindingCache::Counter& counter = cache.mCounters[id];
      switch (table->GetKind(e)) {
        case EffectParameterTable::eBinding_Buffer: {
          // Each continue in this switch goes on to the next table entry and skips the Clear
          // below, so an unusable entry leaves the parameter open for an older table or the
          // default.
          if (!IsEffectBufferParameter(id)) continue;
          R7EffectParameterBuffer* buffer = EffectParameterTable::SlotBuffer(slot);
          if (!buffer) continue;
          const int32_t offset = EffectParameterTable::SlotOffset(slot);
          // mRequested counts each usable binding, mChanged only those that differed from the
          // cache and were passed on to a setter.
          ++counter.mRequested;
          EffectBindingCache::BufferBinding& binding = cache.mBuffers[id];
          // Identity is address plus offset, not contents: a buffer rewritten in place is not sent
          // again until the cache entry changes or is cleared.
          if (binding.mData != AsWord(buffer) || binding.mSecond != static_cast<Word>(offset)) {
            binding.mData = AsWord(buffer);
            binding.mSecond = static_cast<Word>(offset);
            ++counter.mChanged;
            SetBufferParameter(id, buffer, offset);
          }
          break;
        }
        case EffectParameterTable::eBinding_Block: {
          if (!IsEffectBufferParameter(id)) continue;
          const float* floats = EffectParameterTable::SlotBlock(slot);
          const int32_t count = EffectParameterTable::SlotCount(slot);
          if (!floats || count <= 0) continue;
          ++counter.mRequested;
          EffectBindingCache::BufferBinding& binding = cache.mBuffers[id];
          // Shares the cache entry with buffer bindings; here the second word is the float count,
          // so the same block with another length is sent again.
          if (binding.mData != AsWord(floats) || binding.mSecond != static_cast<Word>(count)) {
            binding.mData = AsWord(floats);
            binding.mSecond = static_cast<Word>(count);
            ++counter.mChanged;
            SetFloatParameter(id, floats, count);
          }
          break;
        }
        case EffectParameterTable::eBinding_Texture:
        case EffectParameterTable::eBinding_RenderTarget: {
          if (!IsEffectSamplerParameter(id)) continue;
          const bool isTexture = table->GetKind(e) == EffectParameterTable::eBinding_Texture;
          R7Texture* texture = isTexture ? EffectParameterTable::SlotTexture(slot)
                                         : ResolveRenderTarget(context, EffectParameterTable::SlotRenderTarget(slot));
          if (!texture) continue;
          ++counter.mRequested;
          Word& bound = cache.mTextures[id - eEffectParameter_FirstSampler];
          if (bound != AsWord(texture)) {
            bound = AsWord(texture);
            ++counter.mChanged;
            // A texture drawn with is asked for in this frame, and what it
            // still reads arrives before it is sampled.
            if (isTexture) {
              texture->MarkRequested();
              texture->FinishPendingRead();
            }
            SetSamplerParameter(id, texture);
          }
          break;
        }
        default:
          continue;
      }
      // Reached also when the cache already matched, since the parameter is supplied either way.
      needed.Clear(id);
    }
  }

  if (!AnyNeeded(needed)) return;
  for (int32_t id = 0; id < eEffectParameter_Count; ++id) {
    if (!needed.Test(id)) continue;
    const EffectParameterIdInfo& info = GetEffectParameterIdInfo(id);
    EffectBindingCache::Counter& counter = cache.mCounters[id];
    ++counter.mRequested;
    if (IsEffectBufferParameter(id)) {
      const auto* block = static_cast<const float*>(info.mpDefault);
      EffectBindingCache::BufferBinding& binding = cache.mBuffers[id];
      // Defaults go through the same cache entries as chain values, so a default replaces what an
      // earlier instance left in the registers, and a run of instances using it sends it once.
      if (binding.mData != AsWord(block) || binding.mSecond != static_cast<Word>(info.mSize)) {
        binding.mData = AsWord(block);
        binding.mSecond = static_cast<Word>(info.mSize);
        ++counter.mChanged;
        // A parameter without a default block sends nothing, and its registers keep their earlier
        // contents; mSize serves as a count of floats.
        if (block) SetFloatParameter(id, block, info.mSize);
      }
    } else {
      auto* texture = static_cast<R7Texture*>(info.mpDefault);
      Word& bound = cache.mTextures[id - eEffectParameter_FirstSampler];
      if (bound != AsWord(texture)) {
        bound = AsWord(texture);
        ++counter.mChanged;
        // A null default is passed on too: it empties the stage, so the shader does not sample a
        // texture left by an earlier instance.
        SetSamplerParameter(id, texture);
      }
    }
  }
}

void R7HlslEffect_D3D::SetBufferParameter(int32_t id, const R7EffectParameterBuffer* buffer, int32_t offset) {
  if (!mpCurrentPass || !buffer || !IsEffectBufferParameter(id)) return;
  const float* storage = buffer->GetStorage();
  // The pass's register count, but never past the registers the buffer holds
  // from the offset: an effect file that disagrees with the buffer layout
  // must not make the device read foreign memory.
  if (!storage || offset < 0 || offset >= buffer->GetCapacity()) return;
  // Rounds down to whole registers: a capacity of 10 floats with offset 4 leaves 6, so one
  // register of 4 floats is offered and the last 2 are not sent.
  const int32_t available = (buffer->GetCapacity() - offset) / 4;
  SetFloatParameter(id, storage + offset, available * 4);
}

void R7HlslEffect_D3D::SetFloatParameter(int32_t id, const float* floats, int32_t floatCount) {
  IDirect3DDevice9* device = RenderDevice::GetDevice();
  if (!mpCurrentPass || !device || !floats || floatCount <= 0 || !IsEffectBufferParameter(id)) return;
  // Rounds up, so 6 floats make 2 registers. Each shader then gets the smaller of this and its own
  // count, as the two may read different lengths of the same parameter.
  const int32_t registers = (floatCount + 3) / 4;
  const ConstantRange& vertex = mpCurrentPass->mVertexConstants[id];
  const ConstantRange& pixel = mpCurrentPass->mPixelConstants[id];
  if (vertex.mCount > 0) {
    SendRegisters([device](int32_t first, const float* data, int32_t count) {
      device->SetVertexShaderConstantF(static_cast<uint32_t>(first), data, static_cast<uint32_t>(count));
    }, vertex.mFirst, floats, floatCount, std::min(vertex.mCount, registers));
  }
  if (pixel.mCount > 0) {
    SendRegisters([device](int32_t first, const float* data, int32_t count) {
      device->SetPixelShaderConstantF(static_cast<uint32_t>(first), data, static_cast<uint32_t>(count));
    }, pixel.mFirst, floats, floatCount, std::min(pixel.mCount, registers));
  }
}

void R7HlslEffect_D3D::SetSamplerParameter(int32_t id, R7Texture* texture) {
  if (!mpCurrentPass || !IsEffectSamplerParameter(id)) return;
  const ConstantRange& vertex = mpCurrentPass->mVertexConstants[id];
  const ConstantRange& pixel = mpCurrentPass->mPixelConstants[id];
  // Stage numbers put the pixel samplers first and the vertex samplers after them. A texture read
  // by both shaders takes two stages, each with its own remembered state.
  if (vertex.mCount > 0) BindTextureStage(id, EffectDeviceState::kPixelStageCount + vertex.mFirst, texture);
  if (pixel.mCount > 0) BindTextureStage(id, pixel.mFirst, texture);
}

void R7HlslEffect_D3D::BindTextureStage(int32_t id, int32_t stage, R7Texture* texture) {
  IDirect3DDevice9* device = RenderDevice::GetDevice();
  // Loading refuses sampler registers the device does not have; a stage out
  // of range here can only come from a pass made in code.
  if (!device || !IsEffectSamplerParameter(id) || stage < 0 || stage >= EffectDeviceState::kStageCount) return;
  EffectDeviceState& state = EffectDeviceState::Get();
  if (state.mpStageTextures[stage] == texture) return;
  const DWORD sampler = EffectDeviceState::DeviceSampler(stage);
  IDirect3DBaseTexture9* deviceTexture = texture ? texture->GetDeviceTexture() : nullptr;
  if (!deviceTexture) {
    // The stage is remembered as empty, not as holding this texture: once
    // its device texture exists (a streamed texture) the next bind must
    // send it, and the stage is not cleared at End to forget it otherwise.
    device->SetTexture(sampler, nullptr);
    state.mpStageTextures[stage] = nullptr;
    return;
  }
  const int32_t index = id - eEffectParameter_FirstSampler;
  const R7SamplerStateBlock word =
      R7SamplerStateBlock::Merge(texture->mSamplerState, mSamplerStates[index], mSamplerMasks[index]);
  device->SetTexture(sampler, deviceTexture);
  // Not a field of the cached sampler word, so it is sent with each texture bind.
  device->SetSamplerState(sampler, D3DSAMP_SRGBTEXTURE, 0);

  // The word describes the device's sampler, not the texture, so it outlives a texture change and
  // two textures with equal settings cost no state calls.
  uint32_t& cached = state.mStageSamplerWords[stage];
  if (word.mData != cached) {
    // With no known previous word, comparing fields would mean nothing and could skip one the
    // device does not hold.
    const bool all = cached == EffectDeviceState::kUnknownSamplerWord;
    const R7SamplerStateBlock previous(cached);
    auto changed = [&](int32_t field) { return all || word.GetField(field) != previous.GetField(field); };
    auto address = [&](int32_t field) {
      return static_cast<DWORD>(RenderDevice::GetTextureAddress(static_cast<int32_t>(word.GetField(field))));
    };
    if (changed(R7SamplerStateBlock::eAddressU)) {
      device->SetSamplerState(sampler, D3DSAMP_ADDRESSU, address(R7SamplerStateBlock::eAddressU));
    }
    if (changed(R7SamplerStateBlock::eAddressV)) {
      device->SetSamplerState(sampler, D3DSAMP_ADDRESSV, address(R7SamplerStateBlock::eAddressV));
    }
    if (changed(R7SamplerStateBlock::eBorderColor)) {
      // The field only selects between opaque white and fully transparent black.
      device->SetSamplerState(sampler, D3DSAMP_BORDERCOLOR,
                              word.GetField(R7SamplerStateBlock::eBorderColor) ? 0xFFFFFFFFu : 0x00000000u);
    }
    if (changed(R7SamplerStateBlock::eFilter)) {
      if (word.GetField(R7SamplerStateBlock::eFilter)) {
        // Anisotropic filtering needs both the parameter's catalogue entry and the device
        // capability, and it affects minification only.
        const bool anisotropic = GetEffectParameterIdInfo(id).mAnisotropic == 1 &&
                                 RenderDevice::HasCapability(RenderDevice::eCap_Anisotropy);
        device->SetSamplerState(sampler, D3DSAMP_MINFILTER, anisotropic ? D3DTEXF_ANISOTROPIC : D3DTEXF_LINEAR);
        device->SetSamplerState(sampler, D3DSAMP_MIPFILTER,
                                RenderDevice::HasCapability(RenderDevice::eCap_MipLinear) ? D3DTEXF_LINEAR
                                                                                          : D3DTEXF_POINT);
        device->SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
      } else {
        device->SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device->SetSamplerState(sampler, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
        device->SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
      }
    }
    cached = word.mData;
  }
  // Marks the stage for End to clear. A stage left empty above returns before this point, having
  // nothing to unbind.
  mBoundStages |= 1u << stage;
  state.mpStageTextures[stage] = texture;
}
