// Drawing 1,000 instances of one effect on the headless GL device, each with
// its own object block (8 registers at its own offset of one parameter
// buffer) and a shared camera table and texture: through the effect's pass
// (cached uploads, render-state merge, vertex binding, one triangle each)
// against the same device calls issued straight to the device interface.
// The engine's side is a pass's instance list drawn as the frame graph draws
// it, so the grouping by effect and the vertex array's declaration data are
// part of what is measured.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "BenchServices.h"
#include "D3D9/D3D9Shim.h"
#include "render/device/EffectBindingCache.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/EffectParameterTable.h"
#include "render/device/R7Effect.h"
#include "render/device/R7EffectParameterBuffer.h"
#include "render/device/R7EffectTypes.h"
#include "render/device/R7RenderResource.h"
#include "render/device/R7Texture.h"
#include "render/device/R7VertexArray.h"
#include "render/device/R7VertexBuffer.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"
#include "render/scene/RenderDrawState.h"
#include "render/scene/RenderFrameHeap.h"
#include "render/scene/RenderInst.h"

namespace {

// A register holds four floats, so a block takes 8 * 4 = 32 floats and instance i starts at float
// i * 32.
constexpr int32_t kObjectRegisters = 8;   // the object block: 32 floats
constexpr int32_t kCameraRegisters = 27;  // the camera block: 108 floats
constexpr int32_t kMaterialRegisters = 9; // the material block: 36 floats

// Register 20 holds the scale and register 21 the offset, which are floats 0, 4 and 5 of an object
// block uploaded at register 20. For instance 500 the offset is (0, -0.25), so the corner (1, 0)
// lands at (0.02, -0.25). The camera term is multiplied by zero: it reads the camera block without
// moving the triangle.
const char* const kVertexShader =
    "layout(location = 0) in vec3 inPosition;\n"
    "void main() {\n"
    "  gl_Position = vec4(inPosition.xy * vc[20].x + vc[21].xy + vc[0].xy * 0.0, 0.5, 1.0);\n"
    "}\n";
// The colour is the first material register; the texture is sampled but adds nothing to it.
const char* const kPixelShader =
    "uniform sampler2D s0;\n"
    "void main() { oC0 = pc[0] + texture(s0, vec2(0.5)) * 0.0; }\n";

// Takes the pointer by reference so it can be cleared after the release. A null pointer is
// skipped, which lets a partly built scene be torn down.
template <class T>
void ReleaseDeviceObject(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// Everything both benchmarks draw with, made for one run on its own device
// owned by the main thread, and released at the run's end.
struct Scene {
  // Declared first so that it is destroyed last, after the destructor body has released everything
  // made on the device.
  benchsupport::DeviceScope mDevice{&benchsupport::MakeGLObject, 320, 180};
  IDirect3DVertexShader9* mpVertexShader = nullptr;
  IDirect3DPixelShader9* mpPixelShader = nullptr;
  // This declaration and the vertex buffer below are bound only by the direct benchmark; the
  // engine's side draws from mArray.
  IDirect3DVertexDeclaration9* mpDeclaration = nullptr;
  IDirect3DVertexBuffer9* mpVertices = nullptr;
  R7VertexBuffer* mpTriangle = nullptr;                 // the engine's copy of the triangle
  R7VertexArray mArray;
  R7Texture* mpTexture = nullptr;
  R7EffectParameterBuffer* mpObjects = nullptr;
  std::vector<float> mCamera;
  std::unique_ptr<R7HlslEffect_D3D> mpEffect;
  EffectParameterTable mCameraTable;
  // Each table has its own allocation, so its address stays the same while the vector grows.
  std::vector<std::unique_ptr<EffectParameterTable>> mObjectTables;
  int32_t mInstances = 0;

  Scene() = default;
  // The raw pointers are released in the destructor, so a copy would release them a second time.
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  // Users go before what they use: the tables before the buffer and texture they were given, the
  // effect before the scene's shader references, and the array lets go of the triangle before that
  // is destroyed.
  ~Scene() {
    mObjectTables.clear();
    mpEffect.reset();
    mArray.ClearStreams(nullptr);
    R7RenderResource::Destroy(mpObjects);
    R7RenderResource::Destroy(mpTexture);
    R7RenderResource::Destroy(mpTriangle);
    ReleaseDeviceObject(mpVertices);
    ReleaseDeviceObject(mpDeclaration);
    ReleaseDeviceObject(mpPixelShader);
    ReleaseDeviceObject(mpVertexShader);
  }
};

// Stops at the first failure and returns false, leaving what was already made in the scene for its
// destructor to release.
bool MakeScene(Scene& s, int32_t instances) {
  if (!s.mDevice.IsReady()) return false;
  IDirect3DDevice9* device = RenderDevice::GetDevice();
  BuildEffectParameterCatalogue();

  const std::vector<uint8_t> vertexBlob = D3D9Shim::MakeShaderBlob(D3DVS_VERSION(3, 0), kVertexShader);
  const std::vector<uint8_t> pixelBlob = D3D9Shim::MakeShaderBlob(D3DPS_VERSION(3, 0), kPixelShader);
  if (FAILED(device->CreateVertexShader(reinterpret_cast<const DWORD*>(vertexBlob.data()),
                                        static_cast<uint32_t>(vertexBlob.size()), &s.mpVertexShader)) ||
      FAILED(device->CreatePixelShader(reinterpret_cast<const DWORD*>(pixelBlob.data()),
                                       static_cast<uint32_t>(pixelBlob.size()), &s.mpPixelShader))) {
    return false;
  }
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END};
  if (FAILED(device->CreateVertexDeclaration(elements, &s.mpDeclaration))) return false;
  // Three vertices of three 4-byte floats make 36 bytes, with a stride of 12.
  if (FAILED(device->CreateVertexBuffer(36, 0, 0, D3DPOOL_MANAGED, &s.mpVertices))) return false;
  void* data = nullptr;
  if (FAILED(s.mpVertices->Lock(0, 36, &data, 0))) return false;
  // Both vertex buffers are filled from this array, so the two benchmarks draw the same geometry.
  const float triangle[9] = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
  std::memcpy(data, triangle, sizeof(triangle));
  s.mpVertices->Unlock();
  s.mpTriangle = new R7VertexBuffer;
  s.mpTriangle->SetComponent(0, 0, 3, eVTypeFloat);
  if (!s.mpTriangle->Create(3, 12, eResourceUsage_Static, triangle)) return false;
  s.mArray.ClearStreams(s.mpTriangle);

  s.mpTexture = new R7Texture;
  if (!s.mpTexture->CreateSolidColor(Color(1, 1, 1, 1))) return false;

  s.mpObjects = new R7EffectParameterBuffer;
  if (!s.mpObjects->Allocate(instances * kObjectRegisters * 4, 0)) return false;
  // The vector starts zeroed, so the floats of a block not set below are uploaded as zero.
  std::vector<float> objects(static_cast<size_t>(instances * kObjectRegisters * 4));
  for (int32_t i = 0; i < instances; ++i) {
    float* block = &objects[static_cast<size_t>(i * kObjectRegisters * 4)];
    block[0] = 0.02f;                                         // scale
    // With 1,000 instances x runs from -1 to 0.998. The remainder makes y start again at instance
    // 997, so instance 999 has y = -1 + 0.0015 * 2 = -0.997.
    block[4] = -1.0f + 0.002f * static_cast<float>(i);        // offset x
    block[5] = -1.0f + 0.0015f * static_cast<float>(i % 997);  // offset y
  }
  s.mpObjects->Write(0, static_cast<uint32_t>(objects.size() * sizeof(float)), objects.data());
  s.mCamera.assign(kCameraRegisters * 4, 0.0f);

  EffectParameterMask needed;
  needed.Set(BufferCamera);
  needed.Set(BufferObject);
  needed.Set(BufferMaterial);
  needed.Set(Sampler_sDiffuseMap);
  s.mpEffect = std::make_unique<R7HlslEffect_D3D>(eEffect_SceneSimple, 0, 0, needed);
  R7HlslEffect_D3D::Pass* pass = s.mpEffect->AppendPass();
  // The scene's destructor gives back only the references from creation; these extra ones go with
  // the pointers stored in the pass.
  s.mpVertexShader->AddRef();
  s.mpPixelShader->AddRef();
  pass->mpVertexShader = s.mpVertexShader;
  pass->mpPixelShader = s.mpPixelShader;
  pass->mVertexConstants[BufferCamera] = {0, kCameraRegisters};
  // Registers 20 to 27 overlap the camera's 0 to 26, so an object block has to be uploaded after
  // the camera block or the scale and offset are overwritten.
  pass->mVertexConstants[BufferObject] = {20, kObjectRegisters};
  // Neither the camera table nor the object tables set this block; the direct benchmark uploads
  // the catalogue's default for it.
  pass->mPixelConstants[BufferMaterial] = {0, kMaterialRegisters};
  pass->mPixelConstants[Sampler_sDiffuseMap] = {0, 1};
  pass->mNeededParameters = needed;
  pass->mVertexDecl = 0x1;
  pass->mStateBlock.SetField(R7RenderStateBlock::eCullMode, 0);
  pass->mStateMask = R7RenderStateBlock::FieldMask(R7RenderStateBlock::eCullMode);

  EffectParameterMask shared;
  shared.Set(BufferCamera);
  shared.Set(Sampler_sDiffuseMap);
  if (!s.mCameraTable.Init(shared)) return false;
  s.mCameraTable.SetBlock(BufferCamera, s.mCamera.data(), kCameraRegisters * 4);
  s.mCameraTable.SetTexture(Sampler_sDiffuseMap, s.mpTexture);
  for (int32_t i = 0; i < instances; ++i) {
    auto table = std::make_unique<EffectParameterTable>();
    if (!table->InitSingle(BufferObject)) return false;
    // The offset is the index the block was written at above; instance 3 gets 96.
    table->SetBuffer(BufferObject, s.mpObjects, i * kObjectRegisters * 4);
    s.mObjectTables.push_back(std::move(table));
  }
  // Set only once everything has succeeded, so it stays 0 in a scene that failed.
  s.mInstances = instances;
  return true;
}

// On false the run is already marked as skipped, and the caller must return without entering its
// timing loop.
bool Prepare(benchmark::State& state, Scene& s) {
  if (!MakeScene(s, static_cast<int32_t>(state.range(0)))) {
    state.SkipWithError("no device or scene");
    return false;
  }
  // The label keeps results from a recording device apart from those that went through GL.
  state.SetLabel(s.mDevice.IsRecording() ? "recording" : "GL");
  return true;
}

void BM_DrawInstancesEngine(benchmark::State& state) {
  Scene s;
  if (!Prepare(state, s)) return;
  IDirect3DDevice9* device = RenderDevice::GetDevice();
  // One pass's instance list as the frame graph records it: the camera
  // table under each instance's object table, all in a frame heap.
  LinearHeap heap;
  // The list is built once before the timing loop, so only drawing it is measured. Its records
  // live in the heap and point into the scene, so both must outlast the loop.
  RenderInstList list;
  for (const auto& table : s.mObjectTables) {
    RenderInst* inst = NewFrameRecord<RenderInst>(&heap);
    if (!inst) {
      state.SkipWithError("no frame memory");
      return;
    }
    inst->mpEffect = s.mpEffect.get();
    inst->mChain.mpTable = &s.mCameraTable;
    inst->mChain.Push(&heap, table.get());
    inst->mpVertexArray = &s.mArray;
    inst->AddDrawRange(&heap, D3DPT_TRIANGLELIST, 0, 1, 0);
    list.Push(inst);
  }
  // Kept outside the loop, so the binding cache carries over from one frame to the next. The
  // context points into it.
  RenderDrawState drawState;
  RenderDrawContext context;
  context.mpBindingCache = &drawState.mBindingCache;
  for (auto _ : state) {
    device->BeginScene();
    list.Draw(&heap, context);
    device->EndScene();
  }
  // Counts instances rather than frames, so the reported rate is instances per second.
  state.SetItemsProcessed(state.iterations() * s.mInstances);
}

// The calls the effect's path makes, without its caches and lookups.
void BM_DrawInstancesDirect(benchmark::State& state) {
  Scene s;
  if (!Prepare(state, s)) return;
  IDirect3DDevice9* device = RenderDevice::GetDevice();
  // The upload below reads 9 registers from here, so the default must hold at least 36 floats.
  const auto* material = static_cast<const float*>(GetEffectParameterIdInfo(BufferMaterial).mpDefault);
  IDirect3DBaseTexture9* texture = s.mpTexture->GetDeviceTexture();
  const float* objects = s.mpObjects->GetStorage();
  R7RenderStateBlock block;
  block.SetField(R7RenderStateBlock::eCullMode, 0);
  RenderDevice::ApplyRenderStateBlock(block);  // as the engine's cache leaves it after its first draw
  for (auto _ : state) {
    device->BeginScene();
    // From here to the instance loop is the setup done once per frame; each instance then costs
    // one constant upload and one draw.
    device->SetVertexShader(s.mpVertexShader);
    device->SetPixelShader(s.mpPixelShader);
    device->SetVertexDeclaration(s.mpDeclaration);
    device->SetStreamSource(0, s.mpVertices, 0, 12);
    device->SetStreamSourceFreq(0, 1);
    device->SetIndices(nullptr);
    device->SetVertexShaderConstantF(0, s.mCamera.data(), kCameraRegisters);
    device->SetPixelShaderConstantF(0, material, kMaterialRegisters);
    device->SetTexture(0, texture);
    device->SetSamplerState(0, D3DSAMP_SRGBTEXTURE, 0);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    device->SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    for (int32_t i = 0; i < s.mInstances; ++i) {
      // Comes after the camera upload because it replaces registers 20 to 26 of it. The pointer
      // advances in floats, hence the factor of 4, while the last argument counts registers.
      device->SetVertexShaderConstantF(20, objects + i * kObjectRegisters * 4, kObjectRegisters);
      device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
    }
    // Unbinding everything means the next frame has to bind it all again, so each iteration pays
    // the full setup.
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetTexture(0, nullptr);
    device->SetIndices(nullptr);
    device->SetVertexDeclaration(nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    device->EndScene();
  }
  state.SetItemsProcessed(state.iterations() * s.mInstances);
}

// The argument is the instance count read through state.range(0). Both benchmarks need the same
// value for their times to be comparable.
BENCHMARK(BM_DrawInstancesEngine)->Arg(1000);
BENCHMARK(BM_DrawInstancesDirect)->Arg(1000);

}  // namespace
