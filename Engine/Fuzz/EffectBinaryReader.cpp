// Feeds arbitrary bytes to the effect-binary reader, as the main section of a
// well-formed binary meta stream whose version table matches the running
// types, then runs what a load runs next: the post-serialisation that makes
// the loaded effects' shaders, on a recording device, and the on-demand
// effect of every stored variance. Stored type names, parameter ids, sampler
// registers and shader blobs all come from the file, so none may index past
// a table, read past a program or leak (run under the address sanitizer).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "D3D9/D3D9Shim.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/base/Thread.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectManager.h"
#include "render/device/R7RenderResource.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"
#include "resources/DataStreamBuffer.h"
#include "FuzzSeeds.h"
#include "FuzzDevice.h"

namespace {

using Data = R7EffectBinaryDataHlsl_D3D;
using Cg = R7EffectBinaryDataCg;

IDirect3D9* MakeRecordingObject(HWND window) {
  static const D3D9Shim::RecordingProfile sProfile = D3D9Shim::RecordingProfile::ShaderModel3();
  return D3D9Shim::CreateDirect3D9(D3D9Shim::Backend::kRecording, window, &sProfile);
}

// The services and a recording device, made once; the main thread owns the
// device (no render thread), so shaders are made at once.
bool StartDevice() {
  static const bool sStarted = [] {
    if (!FuzzStartRecordingDevice(&MakeRecordingObject)) return false;
    // No effect table: a stored table hash is then never reported as foreign.
    R7EffectManager::SetEffectTableHash(0);
    return true;
  }();
  return sStarted;
}

void SetProgram(BinaryBuffer& buffer, DWORD version, const char* text) {
  const std::vector<uint8_t> blob = D3D9Shim::MakeShaderBlob(version, text);
  buffer.SetData(static_cast<int32_t>(blob.size()), blob.data());
}

Cg::ParameterLocation Location(int16_t parameter, int16_t location, int16_t size) {
  Cg::ParameterLocation p;
  p.mParameter = parameter;
  p.mLocation = location;
  p.mSize = size;
  return p;
}

// A variant as the effect tool writes it: one pass with both programs, its
// parameters and a sampler state; `version` may be beyond the device's.
Data* MakeData(uint32_t variance, int32_t platform, DWORD pixelVersion) {
  auto* data = new Data;
  data->mPlatform = platform;
  data->mVariance = variance;
  Cg::Pass pass;
  SetProgram(pass.mVertexProgram, D3DVS_VERSION(3, 0), "void main() { gl_Position = vc[0]; }\n");
  SetProgram(pass.mFragmentProgram, pixelVersion, "uniform sampler2D s0;\nvoid main() { oC0 = texture(s0, pc[0].xy); }\n");
  pass.mVertexDecl.mStreamFlags = 0x23;
  pass.mVertexParameters.Add(Location(0, 0, 4));
  pass.mVertexParameters.Add(Location(2, 4, 3));
  pass.mFragmentParameters.Add(Location(11, 0, 1));
  pass.mFragmentParameters.Add(Location(14, 0, 1));
  pass.mNeededParameters.Set(0);
  pass.mNeededParameters.Set(14);
  pass.mRenderTargetCount = 1;
  data->mPasses.Add(pass);
  data->mSamplerState.Add(Cg::SamplerState{14, R7SamplerStateBlock(0x22), R7SamplerStateBlock(0xFF)});
  data->mNeededParameters.Set(0);
  data->mNeededParameters.Set(14);
  return data;
}

FuzzWrittenObject Write(R7EffectBinary& binary) {
  return FuzzWriteObject(&binary, GetTypeDescription<R7EffectBinary>(), "fuzz.r7fxb");
}

const MetaVersionTable& Versions() {
  static const MetaVersionTable sVersions = [] {
    R7EffectBinary binary(eEffect_SceneSimple, 0, 0);
    binary.AddData(MakeData(0x80, ePlatform_PC, D3DPS_VERSION(3, 0)));
    return Write(binary).mVersions;
  }();
  return sVersions;
}

}  // namespace

FuzzSeedList FuzzSeeds() {
  StartDevice();
  R7EffectBinary empty(eEffect_SceneSimple_Texture, 0, 1);
  R7EffectBinary simple(eEffect_SceneSimple, 0x400, 0);
  simple.AddData(MakeData(0x0, ePlatform_PC, D3DPS_VERSION(3, 0)));
  simple.AddData(MakeData(0x1080, ePlatform_PC, D3DPS_VERSION(3, 0)));
  // Another platform's data and a program newer than any device.
  R7EffectBinary mixed(eEffect_SceneSimple, 0, 1);
  mixed.AddData(MakeData(0x80, 1, D3DPS_VERSION(3, 0)));
  mixed.AddData(MakeData(0x1000, ePlatform_PC, 0xFFFF0400u));
  return {Write(empty).mMain, Write(simple).mMain, Write(mixed).mMain};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!StartDevice() || size > (1u << 20)) return 0;
  std::vector<uint8_t> bytes = FuzzMainSection(data, size, Versions());

  // Read with what a load does next: the loaded effects' shaders, made at once.
  R7EffectBinary binary;
  if (!FuzzReadObject(bytes, binary, true)) return 0;
  // Every stored variance asked for again after a reset, made on demand.
  binary.ReleaseDeviceObjects();
  int asked = 0;
  for (const R7EffectBinaryData* d = binary.GetDataList().GetHead(); d && asked < 16; d = d->mpNext, ++asked) {
    binary.GetEffect(d->mVariance);
  }
  return 0;
}
