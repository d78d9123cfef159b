#include "render/device/R7EffectBinaryData.h"

#include <cstdio>
#include <new>
#include <string>

#include "render/device/R7Effect.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/RenderDevice.h"
#include "D3D9/D3D9Shim.h"
#include "D3D9/D3DX9.h"

namespace {

// The sampler registers a pass map may name: the device's pixel samplers
// 0..15 and vertex samplers 0..3.
constexpr int32_t kPixelSamplerCount = 16;
constexpr int32_t kVertexSamplerCount = 4;

// Copies one shader's parameter map into the effect pass's constant ranges.
// False on an id outside the parameter table or a sampler register the
// device does not have: such a map would write or later index past the tables.
bool CopyParameterMap(const DCArray<R7EffectBinaryDataCg::ParameterLocation>& map,
                      R7HlslEffect_D3D::ConstantRange* ranges, int32_t samplerCount) {
  for (int32_t i = 0; i < map.GetSize(); ++i) {
    const R7EffectBinaryDataCg::ParameterLocation& p = map[i];
    if (!IsEffectParameter(p.mParameter)) return false;
    if (IsEffectSamplerParameter(p.mParameter) && (p.mLocation < 0 || p.mLocation >= samplerCount)) return false;
    ranges[p.mParameter].mFirst = p.mLocation;
    ranges[p.mParameter].mCount = p.mSize;
  }
  return true;
}

}  // namespace

R7Effect* R7EffectBinaryData::CreateEffect(R7EffectBinary*) { return nullptr; }
bool R7EffectBinaryData::CreateShaders(R7Effect*, R7EffectBinary*) { return false; }
uint32_t R7EffectBinaryData::GetSize() const { return 0; }
MetaClassDescription* R7EffectBinaryData::GetMetaClassDescription() const {
  return GetTypeDescription<R7EffectBinaryData>();
}

MetaClassDescription* R7EffectBinaryDataCg::GetMetaClassDescription() const {
  return GetTypeDescription<R7EffectBinaryDataCg>();
}

MetaClassDescription* R7EffectBinaryDataHlsl_D3D::GetMetaClassDescription() const {
  return GetTypeDescription<R7EffectBinaryDataHlsl_D3D>();
}

R7Effect* R7EffectBinaryDataHlsl_D3D::CreateEffect(R7EffectBinary* binary) {
  if (!binary) return nullptr;
  auto* effect = new (std::nothrow) R7HlslEffect_D3D(binary->mEffectType, binary->mEffectFeatures, mVariance,
                                                     mNeededParameters);
  if (!effect) return nullptr;
  if (!effect->ReservePasses(mPasses.GetSize())) {
    delete effect;
    return nullptr;
  }
  for (int32_t i = 0; i < mPasses.GetSize(); ++i) {
    const Pass& source = mPasses[i];
    R7HlslEffect_D3D::Pass* pass = effect->AppendPass();
    bool ok = pass != nullptr;
    if (ok) {
      pass->mStateBlock = source.mStateBlock;
      pass->mStateMask = source.mStateMask;
      pass->mVertexDecl = source.mVertexDecl.mStreamFlags;
      pass->mNeededParameters = source.mNeededParameters;
      if (source.mVertexProgram.GetSize() > 0) {
        ok = CopyParameterMap(source.mVertexParameters, pass->mVertexConstants, kVertexSamplerCount);
      }
      if (ok && source.mFragmentProgram.GetSize() > 0) {
        ok = CopyParameterMap(source.mFragmentParameters, pass->mPixelConstants, kPixelSamplerCount);
      }
    }
    if (!ok) {
      delete effect;
      return nullptr;
    }
  }
  for (int32_t s = 0; s < kEffectSamplerParameterCount; ++s) {
    effect->mSamplerStates[s] = R7SamplerStateBlock(0);
    effect->mSamplerMasks[s] = R7SamplerStateBlock(0);
  }
  for (int32_t i = 0; i < mSamplerState.GetSize(); ++i) {
    const SamplerState& state = mSamplerState[i];
    if (!IsEffectSamplerParameter(state.mParameter)) {
      delete effect;
      return nullptr;
    }
    effect->mSamplerStates[state.mParameter - eEffectParameter_FirstSampler] = state.mStateBlock;
    effect->mSamplerMasks[state.mParameter - eEffectParameter_FirstSampler] = state.mStateMask;
  }
  return effect;
}

namespace {

// One program made on the device; on failure the reason, for the binary's report.
template <class Shader, class Create>
bool CreateProgram(const BinaryBuffer& program, DWORD deviceVersion, IDirect3DDevice9* device, Create create,
                   Shader** out, std::string& reason) {
  const auto* code = static_cast<const DWORD*>(program.GetData());
  // The version word is read before the device sees the program: shorter is no program.
  if (program.GetSize() < 4) {
    reason = "a program shorter than its version word";
    return false;
  }
  const DWORD version = D3DXGetShaderVersion(code);
  if (version > deviceVersion) {
    char text[96];
    std::snprintf(text, sizeof(text), "the program's version 0x%08X is newer than the device's 0x%08X",
                  static_cast<uint32_t>(version), static_cast<uint32_t>(deviceVersion));
    reason = text;
    return false;
  }
  Shader* shader = nullptr;
  if (FAILED((device->*create)(code, static_cast<uint32_t>(program.GetSize()), &shader)) || !shader) {
    reason = D3D9Shim::LastShaderMessage(device);
    if (reason.empty()) reason = "the device refused the program";
    return false;
  }
  *out = shader;
  return true;
}

}  // namespace

bool R7EffectBinaryDataHlsl_D3D::CreateShaders(R7Effect* pEffect, R7EffectBinary* binary) {
  IDirect3DDevice9* device = RenderDevice::GetDevice();
  if (!pEffect || !device) return false;
  auto* effect = static_cast<R7HlslEffect_D3D*>(pEffect);
  const D3DCAPS9& caps = RenderDevice::GetCaps();
  if (effect->GetPassCount() != mPasses.GetSize()) return false;
  std::string reason;  // the first refusal
  // A failed pass does not stop the others: every program is tried. A
  // program the effect already holds is kept: an effect made on demand after
  // a device reset may be the one a load's queued update finds, and making
  // its programs again would drop the first ones unreleased.
  for (int32_t i = 0; i < mPasses.GetSize(); ++i) {
    const Pass& source = mPasses[i];
    R7HlslEffect_D3D::Pass* pass = effect->GetPass(i);
    std::string why;
    if (source.mVertexProgram.GetSize() > 0 && !pass->mpVertexShader &&
        !CreateProgram(source.mVertexProgram, caps.VertexShaderVersion, device, &IDirect3DDevice9::CreateVertexShader,
                       &pass->mpVertexShader, why) &&
        reason.empty()) {
      reason = "pass " + std::to_string(i) + ", vertex program: " + why;
    }
    if (source.mFragmentProgram.GetSize() > 0 && !pass->mpPixelShader &&
        !CreateProgram(source.mFragmentProgram, caps.PixelShaderVersion, device, &IDirect3DDevice9::CreatePixelShader,
                       &pass->mpPixelShader, why) &&
        reason.empty()) {
      reason = "pass " + std::to_string(i) + ", pixel program: " + why;
    }
    // The pair is made ready to draw now, so the first frame that draws the
    // effect does not stall on it.
    if (pass->mpVertexShader && pass->mpPixelShader &&
        !D3D9Shim::PrepareShaderPair(device, pass->mpVertexShader, pass->mpPixelShader) && reason.empty()) {
      reason = "pass " + std::to_string(i) + ": " + D3D9Shim::LastShaderMessage(device);
    }
  }
  if (reason.empty()) return true;
  effect->ReleaseShaders();
  effect->SetPassCount(0);
  if (binary) binary->ReportShaderFailure(mVariance, reason.c_str());
  return false;
}

uint32_t R7EffectBinaryDataHlsl_D3D::GetSize() const {
  uint32_t bytes = 0;
  for (int32_t i = 0; i < mPasses.GetSize(); ++i) {
    bytes += static_cast<uint32_t>(mPasses[i].mVertexProgram.GetSize());
    bytes += static_cast<uint32_t>(mPasses[i].mFragmentProgram.GetSize());
  }
  return bytes;
}

#if defined(ENGINE_SHARED_CONTAINER_CODE)
ENGINE_INSTANTIATE_DCARRAY(R7EffectBinaryDataCg::ParameterLocation)
ENGINE_INSTANTIATE_DCARRAY(R7EffectBinaryDataCg::VertexStreamIndex)
ENGINE_INSTANTIATE_DCARRAY(R7EffectBinaryDataCg::ParameterOffsets)
ENGINE_INSTANTIATE_DCARRAY(R7EffectBinaryDataCg::SamplerState)
ENGINE_INSTANTIATE_DCARRAY(R7EffectBinaryDataCg::Pass)
#endif
