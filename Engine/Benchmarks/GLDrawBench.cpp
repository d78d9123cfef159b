// The GL back end's cost per draw: 1,000 draws of the demo's lit mesh effect
// through the device on the headless GL back end, against the same draws as
// direct GL calls.
//
// Four variants of the effect (two of the plain vertex-coloured binary, two
// of the light-mapped one, so two vertex layouts) take turns in groups of
// ten draws, as sorted instance lists leave them. Each group starts and ends
// as an effect pass does: shaders, layout and streams, the shared blocks
// (camera, lights, scene) and every sampler with all its states; at the end
// the shaders, the bound samplers and the streams are unset. Each draw sends
// its own object, texture-transform and material blocks.
//
// The direct side keeps one vertex array object per layout, one program per
// variant (linked from the same GLSL), the samplers set up once, and sends
// the same register ranges into the same two uniform buffers.
//
// Both read the effect binaries the demo's build wrote (run the program in
// the build folder after building the demo).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BenchServices.h"
#include "D3D9/D3D9Shim.h"
#include "core/ScratchStack.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "platform/base/JobMemory.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/R7Effect.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectBinaryData.h"
#include "render/device/R7RenderResource.h"
#include "render/device/RenderDevice.h"
#include "resources/DataStreamBuffer.h"

namespace {

// 1,000 draws make 100 groups, so each of the four variants gets 25 of them.
constexpr int32_t kDrawsPerGroup = 10;
// Two variants from each of the two binaries; MakeScene fails if it can't make exactly this many.
constexpr int32_t kVariants = 4;
// A register is four floats, so a block takes 64 * 4 = 256 floats in the value arrays.
constexpr int32_t kBlockRegisters = 64;  // room for the largest block (the lights)
constexpr uint32_t kVertexCount = 24;
constexpr uint32_t kIndexCount = 36;

// The blocks a group sends once and the ones every draw sends.
constexpr R7EffectParameterType kGroupBlocks[] = {BufferCamera, BufferLights, BufferScene};
// The position in this list is the block number handed to Block().
constexpr R7EffectParameterType kDrawBlocks[] = {BufferObject, BufferTexture, BufferMaterial};
// The position in this list also picks the texture, and on the direct side the sampler object, so
// the five entries have to match the size of those arrays.
constexpr R7EffectParameterType kSamplers[] = {Sampler_sDiffuseMap, Sampler_sLightMap, Sampler_sNormalMap,
                                               Sampler_sEmissiveTextureMap, Sampler_sOcclusionMap};

// Takes the pointer by reference so that the owner's copy is cleared too; a null pointer is left
// alone, which lets a half-built scene be torn down.
template <class T>
void ReleaseDeviceObject(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// A binary the demo's build wrote, read while no device exists (so no
// variant gets its shaders: only the ones measured are made).
R7EffectBinary* ReadDemoBinary(const char* name) {
  // The path is relative to the working folder. A file that can't be opened gives an empty buffer,
  // which is reported as null just below.
  std::ifstream in(std::string("Demo/") + name, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return nullptr;
  auto* binary = new R7EffectBinary;
  MetaStream reader;
  bool read = reader.Open(CreateBufferStream(Symbol(name), bytes.data(), bytes.size()), MetaStream::eMode_Read, 0);
  if (read) {
    // Both checks are needed for success: the serializer's own result, and that the stream met no
    // read fault on the way.
    read = Meta::IsSuccess(Meta::SerializeObject(binary, GetTypeDescription<R7EffectBinary>(), nullptr, &reader)) &&
           !reader.HasReadFault();
    reader.Close();
  }
  if (!read) {
    delete binary;
    return nullptr;
  }
  return binary;
}

// One variant drawn: its effect's first pass, and which layout it reads.
struct Variant {
  // Borrowed from the effect it was found in, so it is usable only while the scene's binaries
  // exist.
  R7HlslEffect_D3D::Pass* mpPass = nullptr;
  int32_t mLayout = 0;
};

// Everything both benchmarks draw with.
struct Scene {
  // Members are built in this order and destroyed in reverse, after the destructor's body has run.
  // The services therefore exist before anything that uses them and outlast the device and its
  // objects.
  benchsupport::ProcessServices mProcess;
  benchsupport::Made mJobMemory{JobMemory::Create() != nullptr, &JobMemory::Destroy};
  benchsupport::Made mScratch{ScratchStack::CreateMain(), &ScratchStack::Destroy};
  benchsupport::Made mRegistry{R7RenderResource::InitRegistry(), &R7RenderResource::ShutdownRegistry};
  // Index 0 is the plain binary and index 1 the light-mapped one. The same index picks the
  // declaration, vertex buffer, stride and vertex bytes.
  std::array<R7EffectBinary*, 2> mBinaries{};
  std::unique_ptr<benchsupport::DeviceScope> mpDevice;
  std::array<Variant, kVariants> mVariants;
  std::array<IDirect3DVertexDeclaration9*, 2> mDeclarations{};
  std::array<IDirect3DVertexBuffer9*, 2> mVertices{};
  // Bytes per vertex: 12 position + 8 texture coordinates + 12 normal + 4 colour = 36, and 8 more
  // for the second coordinates = 44. These have to agree with the offsets in MakeDeclarations.
  std::array<uint32_t, 2> mStrides{36, 44};
  // A copy in main memory is kept so that the direct side can upload the very same vertices and
  // indices.
  std::array<std::vector<uint8_t>, 2> mVertexBytes;
  std::vector<uint16_t> mIndexBytes;
  IDirect3DIndexBuffer9* mpIndices = nullptr;
  std::array<IDirect3DTexture9*, 5> mTextures{};
  std::vector<float> mShared;     // the group blocks' values
  std::vector<float> mPerDraw;    // one block of values per draw

  // The scene holds raw pointers that its destructor releases, so a copy would release them twice.
  Scene() = default;
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  // Also runs after a failed MakeScene, when some of the slots are still null. Everything made
  // from the device goes first, then the binaries with their shaders, and the device last.
  ~Scene() {
    for (IDirect3DTexture9*& texture : mTextures) ReleaseDeviceObject(texture);
    ReleaseDeviceObject(mpIndices);
    for (IDirect3DVertexBuffer9*& buffer : mVertices) ReleaseDeviceObject(buffer);
    for (IDirect3DVertexDeclaration9*& declaration : mDeclarations) ReleaseDeviceObject(declaration);
    for (R7EffectBinary*& binary : mBinaries) {
      R7RenderResource::Destroy(binary);
      binary = nullptr;
    }
    mpDevice.reset();
  }
};

// The vertex layouts of the two binaries: position, texture coordinates,
// normal and colour; the light-mapped one adds its second coordinates.
bool MakeDeclarations(Scene& s, IDirect3DDevice9* device) {
  const D3DVERTEXELEMENT9 plain[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                     {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                     {0, 20, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                     {0, 32, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                     D3DDECL_END};
  // The first 36 bytes match the plain layout, so MakeGeometry can fill both with the same code.
  // The extra coordinates follow at offset 36 with usage index 2.
  const D3DVERTEXELEMENT9 lightMapped[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                           {0, 12, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                           {0, 20, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                           {0, 32, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                           {0, 36, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 2},
                                           D3DDECL_END};
  // If the second declaration fails, the first is already stored in the scene and is released with
  // it.
  return SUCCEEDED(device->CreateVertexDeclaration(plain, &s.mDeclarations[0])) &&
         SUCCEEDED(device->CreateVertexDeclaration(lightMapped, &s.mDeclarations[1]));
}

// A small box's worth of vertices and indices per layout.
bool MakeGeometry(Scene& s, IDirect3DDevice9* device) {
  for (int32_t layout = 0; layout < 2; ++layout) {
    const uint32_t stride = s.mStrides[static_cast<size_t>(layout)];
    std::vector<uint8_t>& bytes = s.mVertexBytes[static_cast<size_t>(layout)];
    // Zero filling also sets both sets of texture coordinates, which the loop below never writes.
    bytes.assign(kVertexCount * stride, 0);
    for (uint32_t v = 0; v < kVertexCount; ++v) {
      // Four vertices make a unit square and each further four lie 0.1 deeper. Vertex 7 gives x =
      // 7 % 2 = 1, y = 3 % 2 = 1 and z = 1 * 0.1.
      const float position[3] = {static_cast<float>(v % 2), static_cast<float>((v / 2) % 2),
                                 static_cast<float>(v / 4) * 0.1f};
      const float normal[3] = {0.0f, 0.0f, -1.0f};
      const uint32_t colour = 0xFF808080u;
      std::memcpy(&bytes[v * stride], position, sizeof(position));
      // The offsets 20 and 32 are those of the normal and the colour in both declarations.
      std::memcpy(&bytes[v * stride + 20], normal, sizeof(normal));
      std::memcpy(&bytes[v * stride + 32], &colour, sizeof(colour));
    }
    // A reference to the scene's slot, so the buffer is released with the scene even when locking
    // it fails.
    IDirect3DVertexBuffer9*& buffer = s.mVertices[static_cast<size_t>(layout)];
    void* data = nullptr;
    if (FAILED(device->CreateVertexBuffer(static_cast<uint32_t>(bytes.size()), 0, 0, D3DPOOL_MANAGED, &buffer)) ||
        FAILED(buffer->Lock(0, 0, &data, 0))) {
      return false;
    }
    std::memcpy(data, bytes.data(), bytes.size());
    buffer->Unlock();
  }
  // 7 and 24 share no factor, so the first 24 indices (0, 7, 14, 21, 4, ...) reach every vertex
  // once, and the remaining 12 start the same sequence again.
  for (uint32_t i = 0; i < kIndexCount; ++i) s.mIndexBytes.push_back(static_cast<uint16_t>((i * 7) % kVertexCount));
  void* data = nullptr;
  // Indices are 16 bits wide, so 36 of them take 72 bytes.
  if (FAILED(device->CreateIndexBuffer(kIndexCount * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &s.mpIndices)) ||
      FAILED(s.mpIndices->Lock(0, 0, &data, 0))) {
    return false;
  }
  std::memcpy(data, s.mIndexBytes.data(), kIndexCount * 2);
  s.mpIndices->Unlock();
  for (size_t t = 0; t < s.mTextures.size(); ++t) {
    D3DLOCKED_RECT locked{};
    if (FAILED(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &s.mTextures[t])) ||
        FAILED(s.mTextures[t]->LockRect(0, &locked, nullptr, 0))) {
      return false;
    }
    for (int32_t row = 0; row < 4; ++row) {
      // Rows are placed by the pitch, which may be larger than the 16 bytes a row of four texels
      // fills. memset keeps the low byte of the value, so the five textures hold 0x40, 0x80, 0xC0,
      // 0x00 and 0x40; the direct side comes to the same bytes.
      std::memset(static_cast<uint8_t*>(locked.pBits) + row * locked.Pitch, 0x40 * static_cast<int>(t + 1), 16);
    }
    s.mTextures[t]->UnlockRect(0);
  }
  return true;
}

// The order matters: the binaries are read before the device exists, and shaders, buffers and
// textures are made once it does. A false return leaves the scene partly filled, for its
// destructor to clear up.
bool MakeScene(Scene& s, int32_t draws) {
  benchsupport::EnsureProcessServices();
  BuildEffectParameterCatalogue();
  s.mBinaries[0] = ReadDemoBinary("Mesh_VCOL_QHi.r7fxb");
  s.mBinaries[1] = ReadDemoBinary("Mesh_LGT_VCOL_QHi.r7fxb");
  if (!s.mBinaries[0] || !s.mBinaries[1]) return false;
  // The direct side's framebuffer has the same 320 by 180 size, so both fill the same number of
  // pixels.
  s.mpDevice = std::make_unique<benchsupport::DeviceScope>(&benchsupport::MakeGLObject, 320, 180);
  if (!s.mpDevice->IsReady() || s.mpDevice->IsRecording()) return false;
  IDirect3DDevice9* device = RenderDevice::GetDevice();
  // The first two variants of each binary, with their shaders made now.
  int32_t made = 0;
  for (int32_t layout = 0; layout < 2; ++layout) {
    R7EffectBinary* binary = s.mBinaries[static_cast<size_t>(layout)];
    R7EffectBinaryData* data = binary->GetDataList().GetHead();
    // Stops early when a binary holds fewer than two variants; the count checked after the loops
    // then falls short and the scene is refused.
    for (int32_t n = 0; n < 2 && data; ++n, data = data->mpNext) {
      auto* effect = static_cast<R7HlslEffect_D3D*>(binary->FindEffect(data->mVariance));
      // The shaders have to be made before the pass is used, since both benchmarks take them from
      // it: one binds them, the other reads their code back.
      if (!effect || !data->CreateShaders(effect, binary) || effect->GetPassCount() == 0) return false;
      // Variants 0 and 1 use the plain layout, 2 and 3 the light-mapped one. Groups take them in
      // turn, so the layout changes at every second group.
      s.mVariants[static_cast<size_t>(made++)] = Variant{effect->GetPass(0), layout};
    }
  }
  if (made != kVariants || !MakeDeclarations(s, device) || !MakeGeometry(s, device)) return false;
  // Three blocks of 256 floats, 768 in all; block b starts at float b * 256.
  s.mShared.resize(kBlockRegisters * 4 * std::size(kGroupBlocks));
  for (size_t i = 0; i < s.mShared.size(); ++i) s.mShared[i] = 0.001f * static_cast<float>(i % 97);
  // 256 floats per draw, 256,000 for 1,000 draws. The values themselves carry no meaning; they
  // vary so that neighbouring draws send different data.
  s.mPerDraw.resize(static_cast<size_t>(draws) * kBlockRegisters * 4);
  for (size_t i = 0; i < s.mPerDraw.size(); ++i) s.mPerDraw[i] = 0.01f * static_cast<float>(i % 89);
  return true;
}

// SkipWithError only marks the run as failed, so the caller still has to return when this gives
// false.
bool Prepare(benchmark::State& state, Scene& s) {
  if (!MakeScene(s, static_cast<int32_t>(state.range(0)))) {
    state.SkipWithError("no GL device, or the demo's mesh effects are missing (build the demo)");
    return false;
  }
  return true;
}

// Gives the values for one block of one draw, with at least a full block readable behind the
// pointer. Draw 1, block 2 starts at float 256 + 32 = 288. With 1,000 draws the offset wraps at
// 256,000 - 256 = 255,744, so draw 999 starts again at 0. The blocks of a draw overlap, being 16
// floats apart. At least two draws are needed, as one would make the divisor zero.
const float* Block(const Scene& s, int32_t draw, int32_t block) {
  return s.mPerDraw.data() + (static_cast<size_t>(draw) * kBlockRegisters * 4 + static_cast<size_t>(block) * 16) %
                                 (s.mPerDraw.size() - kBlockRegisters * 4);
}

// A block into both shaders where the pass reads it.
void SendBlock(IDirect3DDevice9* device, const R7HlslEffect_D3D::Pass& pass, R7EffectParameterType id,
               const float* data) {
  // The pass keeps a register range per block and shader stage. A count of zero means that stage
  // doesn't read the block; otherwise the call reads mCount * 4 floats from data.
  const R7HlslEffect_D3D::ConstantRange& v = pass.mVertexConstants[id];
  const R7HlslEffect_D3D::ConstantRange& p = pass.mPixelConstants[id];
  if (v.mCount > 0) device->SetVertexShaderConstantF(static_cast<uint32_t>(v.mFirst), data, static_cast<uint32_t>(v.mCount));
  if (p.mCount > 0) device->SetPixelShaderConstantF(static_cast<uint32_t>(p.mFirst), data, static_cast<uint32_t>(p.mCount));
}

// One frame of the draws through the device.
void DrawThroughDevice(const Scene& s, IDirect3DDevice9* device, int32_t draws) {
  device->BeginScene();
  // first moves on by a whole group while group counts them, so group 5 draws variant 5 % 4 = 1.
  for (int32_t first = 0, group = 0; first < draws; first += kDrawsPerGroup, ++group) {
    const Variant& variant = s.mVariants[static_cast<size_t>(group % kVariants)];
    const R7HlslEffect_D3D::Pass& pass = *variant.mpPass;
    device->SetVertexShader(pass.mpVertexShader);
    device->SetPixelShader(pass.mpPixelShader);
    device->SetVertexDeclaration(s.mDeclarations[static_cast<size_t>(variant.mLayout)]);
    device->SetStreamSource(0, s.mVertices[static_cast<size_t>(variant.mLayout)], 0,
                            s.mStrides[static_cast<size_t>(variant.mLayout)]);
    // A frequency of 1 means plain, non-instanced drawing from this stream.
    device->SetStreamSourceFreq(0, 1);
    device->SetIndices(s.mpIndices);
    for (size_t b = 0; b < std::size(kGroupBlocks); ++b) {
      SendBlock(device, pass, kGroupBlocks[b], s.mShared.data() + b * kBlockRegisters * 4);
    }
    for (size_t t = 0; t < std::size(kSamplers); ++t) {
      const R7HlslEffect_D3D::ConstantRange& range = pass.mPixelConstants[kSamplers[t]];
      // A sampler this variant's pixel shader doesn't read has no register, so there is no slot to
      // set.
      if (range.mCount == 0) continue;
      const DWORD sampler = static_cast<DWORD>(range.mFirst);
      device->SetTexture(sampler, s.mTextures[t]);
      // These states are the same for every group and are sent again on purpose, as that is part
      // of a pass's cost. The direct side has them in its sampler objects, with sRGB decoding off
      // there too.
      device->SetSamplerState(sampler, D3DSAMP_SRGBTEXTURE, 0);
      device->SetSamplerState(sampler, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
      device->SetSamplerState(sampler, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
      device->SetSamplerState(sampler, D3DSAMP_BORDERCOLOR, 0);
      device->SetSamplerState(sampler, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
      device->SetSamplerState(sampler, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
      device->SetSamplerState(sampler, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    }
    // The second condition cuts the last group short when the count isn't a multiple of ten: 1,005
    // draws would end with a group of five.
    for (int32_t draw = first; draw < first + kDrawsPerGroup && draw < draws; ++draw) {
      for (int32_t b = 0; b < static_cast<int32_t>(std::size(kDrawBlocks)); ++b) {
        SendBlock(device, pass, kDrawBlocks[b], Block(s, draw, b));
      }
      // The last argument counts triangles, not indices: 36 / 3 = 12.
      device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, kVertexCount, 0, kIndexCount / 3);
    }
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    // Uses the ranges of the pass that was just drawn, so the slots cleared are the ones this
    // group bound.
    for (R7EffectParameterType id : kSamplers) {
      const R7HlslEffect_D3D::ConstantRange& range = pass.mPixelConstants[id];
      if (range.mCount > 0) device->SetTexture(static_cast<DWORD>(range.mFirst), nullptr);
    }
    device->SetIndices(nullptr);
    device->SetVertexDeclaration(nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
  }
  device->EndScene();
  // Presenting is part of the timed frame; the direct side, which has no swap, ends its frame with
  // glFlush.
  device->Present(nullptr, nullptr, 0, nullptr);
}

// One frame is drawn before timing starts on both sides: the direct side
// links its programs while it is made, and a frame settles the driver.
void BM_GLDrawInstances(benchmark::State& state) {
  Scene s;
  if (!Prepare(state, s)) return;
  // Asked for only after Prepare has succeeded, since the scene is what creates the device.
  IDirect3DDevice9* device = RenderDevice::GetDevice();
  const int32_t draws = static_cast<int32_t>(state.range(0));
  DrawThroughDevice(s, device, draws);
  for (auto _ : state) DrawThroughDevice(s, device, draws);
  state.SetItemsProcessed(state.iterations() * draws);
}

// ---- the same draws straight to GL ----

GLuint CompileStage(bool pixel, IUnknown* shader) {
  // Reads a device shader's stored code back, turns it into full GLSL text and compiles it, so
  // both sides run the same shader source. Gives 0 on any failure; otherwise the caller owns the
  // returned shader name. A GL context has to be current, here the one the scene's device made.
  std::vector<uint8_t> blob;
  uint32_t size = 0;
  auto get = [&](void* data, uint32_t* bytes) {
    // IUnknown has no GetFunction, so the cast goes by the flag: pixel has to tell the true kind
    // of the shader.
    return pixel ? static_cast<IDirect3DPixelShader9*>(shader)->GetFunction(data, bytes)
                 : static_cast<IDirect3DVertexShader9*>(shader)->GetFunction(data, bytes);
  };
  // GetFunction is called twice: with no buffer it reports the size, then it fills a buffer of
  // that size.
  if (FAILED(get(nullptr, &size)) || size == 0) return 0;
  blob.resize(size);
  // A string_view owns no text, so blob has to stay alive until the source has been composed from
  // it.
  std::string_view body;
  DWORD version = 0;
  if (FAILED(get(blob.data(), &size)) || !D3D9Shim::ReadShaderBlob(blob.data(), blob.size(), &version, &body)) return 0;
  const std::string text = D3D9Shim::ComposeShaderSource(pixel, body);
  const GLuint name = glCreateShader(pixel ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER);
  const char* source = text.c_str();
  glShaderSource(name, 1, &source, nullptr);
  glCompileShader(name);
  GLint compiled = GL_FALSE;
  glGetShaderiv(name, GL_COMPILE_STATUS, &compiled);
  if (compiled != GL_TRUE) {
    // The caller sees just 0 and couldn't delete the name itself.
    glDeleteShader(name);
    return 0;
  }
  return name;
}

// The GL objects of the direct side, deleted at the end of its run.
struct RawObjects {
  // All names start at 0, which the glDelete calls ignore, so a set that MakeRaw left half made
  // can be destroyed. The GL context must still be current at that point.
  std::array<GLuint, kVariants> mPrograms{};
  std::array<GLuint, 2> mArrays{}, mVertexBuffers{};
  GLuint mIndices = 0, mVertexBlock = 0, mPixelBlock = 0, mFramebuffer = 0;
  std::array<GLuint, 5> mTextures{}, mSamplers{};
  GLuint mColour = 0, mDepth = 0;
  ~RawObjects() {
    for (GLuint program : mPrograms) glDeleteProgram(program);
    glDeleteVertexArrays(2, mArrays.data());
    glDeleteBuffers(2, mVertexBuffers.data());
    glDeleteBuffers(1, &mIndices);
    glDeleteBuffers(1, &mVertexBlock);
    glDeleteBuffers(1, &mPixelBlock);
    glDeleteTextures(5, mTextures.data());
    glDeleteSamplers(5, mSamplers.data());
    glDeleteTextures(1, &mColour);
    glDeleteTextures(1, &mDepth);
    glDeleteFramebuffers(1, &mFramebuffer);
  }
};

// Builds the direct side's counterpart of the scene and leaves its framebuffer bound. Needs a
// scene whose variants already have shaders; on false, raw keeps what was made so far and its
// destructor deletes it.
bool MakeRaw(const Scene& s, RawObjects& raw) {
  for (size_t v = 0; v < raw.mPrograms.size(); ++v) {
    const R7HlslEffect_D3D::Pass& pass = *s.mVariants[v].mpPass;
    const GLuint vertex = CompileStage(false, pass.mpVertexShader);
    const GLuint pixel = CompileStage(true, pass.mpPixelShader);
    if (vertex == 0 || pixel == 0) return false;
    // Stored at once, so that the program is deleted with raw even if linking fails.
    const GLuint program = raw.mPrograms[v] = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, pixel);
    glLinkProgram(program);
    // An attached shader is only marked for deletion here; GL frees it together with the program.
    glDeleteShader(vertex);
    glDeleteShader(pixel);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) return false;
    // Binding points 0 and 1 are where the benchmark later attaches the vertex and pixel register
    // buffers.
    glUniformBlockBinding(program, glGetUniformBlockIndex(program, "VertexConstants"), 0);
    glUniformBlockBinding(program, glGetUniformBlockIndex(program, "PixelConstants"), 1);
    // glUniform calls act on the program in use, so it has to be made current before its samplers
    // and constants are set.
    glUseProgram(program);
    for (int unit = 0; unit < 16; ++unit) {
      // Ties sampler "s3" to texture unit 3 and so on, which lets DrawStraight use a sampler's
      // register number as its unit. Samplers the program doesn't use have no location and are
      // skipped.
      const std::string name = "s" + std::to_string(unit);
      const GLint location = glGetUniformLocation(program, name.c_str());
      if (location >= 0) glUniform1i(location, unit);
    }
    glUniform4f(glGetUniformLocation(program, "dx_TargetSize"), 320.0f, 180.0f, 1.0f / 320.0f, 1.0f / 180.0f);
    glUniform4f(glGetUniformLocation(program, "dx_AlphaTest"), 0.0f, 0.0f, 0.0f, 0.0f);
  }
  glGenBuffers(1, &raw.mIndices);
  glGenVertexArrays(2, raw.mArrays.data());
  glGenBuffers(2, raw.mVertexBuffers.data());
  // These four tables are read in parallel, one column per vertex element in the order of
  // MakeDeclarations. The fifth column is the second set of coordinates, used for the light-mapped
  // layout alone.
  const int32_t locations[5] = {0, 1, 2, 5, 9};
  // GL_BGRA as a size means four components in the byte order of D3DCOLOR; GL allows it here
  // because the type is unsigned bytes and the attribute is normalised.
  const GLint sizes[5] = {3, 2, 3, GL_BGRA, 2};
  const GLenum types[5] = {GL_FLOAT, GL_FLOAT, GL_FLOAT, GL_UNSIGNED_BYTE, GL_FLOAT};
  const uintptr_t offsets[5] = {0, 12, 20, 32, 36};
  for (size_t layout = 0; layout < 2; ++layout) {
    // Bound before the rest because the array object records the attribute pointers and the index
    // buffer binding made while it is bound.
    glBindVertexArray(raw.mArrays[layout]);
    glBindBuffer(GL_ARRAY_BUFFER, raw.mVertexBuffers[layout]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.mVertexBytes[layout].size()), s.mVertexBytes[layout].data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, raw.mIndices);
    // Both array objects share one index buffer, so it is bound for each but filled once.
    if (layout == 0) {
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, kIndexCount * 2, s.mIndexBytes.data(), GL_STATIC_DRAW);
    }
    for (size_t e = 0; e < (layout == 0 ? 4u : 5u); ++e) {
      const GLuint location = static_cast<GLuint>(locations[e]);
      // Colour bytes are normalised, so 0x80 reaches the shader as 128 / 255, about 0.5; the float
      // elements pass unchanged.
      glVertexAttribPointer(location, sizes[e], types[e], types[e] == GL_UNSIGNED_BYTE ? GL_TRUE : GL_FALSE,
                            static_cast<GLsizei>(s.mStrides[layout]), reinterpret_cast<const void*>(offsets[e]));
      glEnableVertexAttribArray(location);
    }
  }
  // Unbound so that later buffer calls can't change the second layout's array object.
  glBindVertexArray(0);
  glGenBuffers(1, &raw.mVertexBlock);
  glBindBuffer(GL_UNIFORM_BUFFER, raw.mVertexBlock);
  // 256 registers of 16 bytes, and 224 for the pixel side below; the sizes match the arrays in
  // RawRegisters. The contents are undefined until the first Send.
  glBufferData(GL_UNIFORM_BUFFER, 16 * 256, nullptr, GL_DYNAMIC_DRAW);
  glGenBuffers(1, &raw.mPixelBlock);
  glBindBuffer(GL_UNIFORM_BUFFER, raw.mPixelBlock);
  glBufferData(GL_UNIFORM_BUFFER, 16 * 224, nullptr, GL_DYNAMIC_DRAW);
  glGenTextures(5, raw.mTextures.data());
  glGenSamplers(5, raw.mSamplers.data());
  for (size_t t = 0; t < 5; ++t) {
    std::vector<uint8_t> texels(64, static_cast<uint8_t>(0x40 * (t + 1)));
    glBindTexture(GL_TEXTURE_2D, raw.mTextures[t]);
    // The texture has one level. Without this limit GL would expect a full mip chain for the
    // mipmapped filter below and treat the texture as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, 4, 4, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels.data());
    // Wrapping isn't set, as GL's default is to repeat, which is what the device side asks for.
    glSamplerParameteri(raw.mSamplers[t], GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glSamplerParameteri(raw.mSamplers[t], GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The texture format is sRGB, so decoding is switched off here to match D3DSAMP_SRGBTEXTURE 0
    // on the device side.
    glSamplerParameteri(raw.mSamplers[t], GL_TEXTURE_SRGB_DECODE_EXT, GL_SKIP_DECODE_EXT);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenTextures(1, &raw.mColour);
  glBindTexture(GL_TEXTURE_2D, raw.mColour);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, 320, 180, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
  glGenTextures(1, &raw.mDepth);
  glBindTexture(GL_TEXTURE_2D, raw.mDepth);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, 320, 180, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &raw.mFramebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, raw.mFramebuffer);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, raw.mColour, 0);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, raw.mDepth, 0);
  // One check covers the calls above: an error raised by any of them, such as a uniform block name
  // the program lacks, is still pending here.
  return glGetError() == GL_NO_ERROR &&
         glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// The register files as the direct side keeps them: blocks are copied in
// and the changed range of each goes to its uniform buffer before a draw,
// one upload per file, as the device sends them.
struct RawRegisters {
  // Holds a full copy of both register files plus one changed range for each, from low up to but
  // not including high. Low at the file's size and high at 0 means nothing has changed.
  std::array<float, 256 * 4> mVertex{};
  std::array<float, 224 * 4> mPixel{};
  int32_t mVertexLow = 256, mVertexHigh = 0, mPixelLow = 224, mPixelHigh = 0;

  // Copies a block in and widens the changed range to cover it. Registers 4 to 7 followed by 20 to
  // 23 give low 4 and high 24; the untouched ones between are uploaded as well, which is harmless
  // since the copy holds their current values. The range isn't checked, so it has to fit the
  // register file.
  void Set(const R7HlslEffect_D3D::Pass& pass, R7EffectParameterType id, const float* data) {
    const R7HlslEffect_D3D::ConstantRange& v = pass.mVertexConstants[id];
    const R7HlslEffect_D3D::ConstantRange& p = pass.mPixelConstants[id];
    if (v.mCount > 0) {
      std::memcpy(&mVertex[static_cast<size_t>(v.mFirst) * 4], data, static_cast<size_t>(v.mCount) * 16);
      mVertexLow = std::min(mVertexLow, v.mFirst);
      mVertexHigh = std::max(mVertexHigh, v.mFirst + v.mCount);
    }
    if (p.mCount > 0) {
      std::memcpy(&mPixel[static_cast<size_t>(p.mFirst) * 4], data, static_cast<size_t>(p.mCount) * 16);
      mPixelLow = std::min(mPixelLow, p.mFirst);
      mPixelHigh = std::max(mPixelHigh, p.mFirst + p.mCount);
    }
  }
  // Uploads each changed range and empties it again. Low 4 and high 24 send 20 * 16 = 320 bytes at
  // byte 64. An unchanged file costs no GL call.
  void Send(GLuint vertexBlock, GLuint pixelBlock) {
    if (mVertexLow < mVertexHigh) {
      glBindBuffer(GL_UNIFORM_BUFFER, vertexBlock);
      glBufferSubData(GL_UNIFORM_BUFFER, mVertexLow * 16, (mVertexHigh - mVertexLow) * 16, &mVertex[static_cast<size_t>(mVertexLow) * 4]);
      mVertexLow = 256;
      mVertexHigh = 0;
    }
    if (mPixelLow < mPixelHigh) {
      glBindBuffer(GL_UNIFORM_BUFFER, pixelBlock);
      glBufferSubData(GL_UNIFORM_BUFFER, mPixelLow * 16, (mPixelHigh - mPixelLow) * 16, &mPixel[static_cast<size_t>(mPixelLow) * 4]);
      mPixelLow = 224;
      mPixelHigh = 0;
    }
  }
};

// One frame of the draws straight to GL.
void DrawStraight(const Scene& s, const RawObjects& raw, RawRegisters& registers, int32_t draws) {
  for (int32_t first = 0, group = 0; first < draws; first += kDrawsPerGroup, ++group) {
    const size_t index = static_cast<size_t>(group % kVariants);
    const Variant& variant = s.mVariants[index];
    const R7HlslEffect_D3D::Pass& pass = *variant.mpPass;
    glUseProgram(raw.mPrograms[index]);
    // Brings back the attributes, vertex buffer and index buffer of the layout in one call.
    glBindVertexArray(raw.mArrays[static_cast<size_t>(variant.mLayout)]);
    for (size_t b = 0; b < std::size(kGroupBlocks); ++b) {
      // Copies only; the shared blocks go out together with the first draw's own blocks in Send.
      registers.Set(pass, kGroupBlocks[b], s.mShared.data() + b * kBlockRegisters * 4);
    }
    for (size_t t = 0; t < std::size(kSamplers); ++t) {
      const R7HlslEffect_D3D::ConstantRange& range = pass.mPixelConstants[kSamplers[t]];
      if (range.mCount == 0) continue;
      // glBindTexture works on the active unit, so this comes first. glBindSampler takes the plain
      // unit number instead, and the sampler object overrides the texture's own filtering.
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(range.mFirst));
      glBindTexture(GL_TEXTURE_2D, raw.mTextures[t]);
      glBindSampler(static_cast<GLuint>(range.mFirst), raw.mSamplers[t]);
    }
    for (int32_t draw = first; draw < first + kDrawsPerGroup && draw < draws; ++draw) {
      for (int32_t b = 0; b < static_cast<int32_t>(std::size(kDrawBlocks)); ++b) {
        registers.Set(pass, kDrawBlocks[b], Block(s, draw, b));
      }
      // Has to come after the draw's blocks are set and before the draw call, which reads the
      // buffers as they are at that point.
      registers.Send(raw.mVertexBlock, raw.mPixelBlock);
      // With an index buffer in the bound array object, the null pointer is a byte offset of 0
      // into it.
      glDrawElements(GL_TRIANGLES, kIndexCount, GL_UNSIGNED_SHORT, nullptr);
    }
  }
  glFlush();
}

void BM_GLDrawInstancesRaw(benchmark::State& state) {
  Scene s;
  if (!Prepare(state, s)) return;
  // Declared after the scene, so it is destroyed first, while the device's GL context still
  // exists.
  RawObjects raw;
  if (!MakeRaw(s, raw)) {
    state.SkipWithError("the direct GL objects could not be made");
    return;
  }
  const int32_t draws = static_cast<int32_t>(state.range(0));
  // This state is set once, as DrawStraight never changes it. It is spelled out in full because
  // making the scene's device may have left other values in the shared context.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, raw.mFramebuffer);
  glViewport(0, 0, 320, 180);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  // The points match the block bindings given to the programs in MakeRaw.
  glBindBufferBase(GL_UNIFORM_BUFFER, 0, raw.mVertexBlock);
  glBindBufferBase(GL_UNIFORM_BUFFER, 1, raw.mPixelBlock);
  // Kept across frames, like register contents on a device, so a block stays in force until it is
  // overwritten.
  RawRegisters registers;
  DrawStraight(s, raw, registers, draws);
  for (auto _ : state) DrawStraight(s, raw, registers, draws);
  glBindVertexArray(0);
  glUseProgram(0);
  state.SetItemsProcessed(state.iterations() * draws);
}

// The argument is the number of draws in a frame and also sizes the per-draw values; it is the
// same for both so that their items per second compare directly.
BENCHMARK(BM_GLDrawInstances)->Arg(1000);
BENCHMARK(BM_GLDrawInstancesRaw)->Arg(1000);

}  // namespace
