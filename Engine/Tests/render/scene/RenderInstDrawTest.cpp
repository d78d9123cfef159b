// A recorded instance drawn by the frame graph through its effect: on the
// recording device, the constants, samplers, declaration, streams and draw it
// sends from its parameter chain; through the GL back end, the demo's
// "SceneSimple" effect drawing a box where the matrices put it, the same
// after a device reset. Pictures are written as PNG into the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../device/PictureTestSupport.h"
#include "../device/RenderDeviceTestSupport.h"
#include "core/Matrix4.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/EffectParameterTable.h"
#include "render/device/FrameCapture.h"
#include "render/device/R7Effect.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectManager.h"
#include "render/device/R7Texture.h"
#include "render/device/R7VertexArray.h"
#include "render/device/R7VertexArrayEffectData_D3D.h"
#include "render/device/R7VertexBuffer.h"
#include "render/scene/RenderInst.h"
#include "render/scene/RenderParameterBlocks.h"
#include "render/scene/RenderPass.h"
#include "render/scene/RenderView.h"
#include "resources/DataStreamBuffer.h"
#include "support/TypeTestSupport.h"

namespace {

using namespace rendertest;

// A unit square at z 0 as a triangle strip.
constexpr float kSquare[4][3] = {{-1, 1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, -1, 0}};

// The square's vertices and the array that binds them.
struct Box {
  R7VertexBuffer mVertices;
  R7VertexArray mArray;
  bool Make() {
    mVertices.SetComponent(0, 0, 3, eVTypeFloat);
    if (!mVertices.Create(4, 12, eResourceUsage_Static, kSquare)) return false;
    mArray.ClearStreams(&mVertices);
    return true;
  }
};

// Records the box into the game view's main pass with a table of its own:
// the world matrix, the colour and, when asked, a camera block (identity
// view-projection) that hides the view's and a diffuse texture.
RenderInst* RecordBox(RenderView* view, R7Effect* effect, Box& box, const Matrix4& world, const Color& color,
                      bool ownCamera, R7Texture* texture = nullptr) {
  RenderInst* inst = view->NewInst(eRenderPass_Main_PostShadows);
  if (!inst) return nullptr;
  LinearHeap* heap = view->GetHeap();
  inst->mpEffect = effect;
  inst->mpVertexArray = &box.mArray;
  inst->mRenderState.SetField(R7RenderStateBlock::eCullMode, 0);
  EffectParameterMask mask;
  mask.Set(BufferObject);
  mask.Set(BufferSimple);
  if (ownCamera) mask.Set(BufferCamera);
  if (texture) mask.Set(Sampler_sDiffuseMap);
  EffectParameterTable* table = EffectParameterTable::Create(inst->mChain, heap, mask);
  if (!table) return nullptr;
  if (ownCamera) {
    float* camera = table->GetBlock(BufferCamera);
    for (int32_t i = 0; i < 4; ++i) camera[i * 5] = 1.0f;
  }
  RenderInst::SetWorldMatrixParams(table->GetBlock(BufferObject), world, RenderObjectParams::GetDefault());
  const float plane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  RenderInst::FillParameterBlock40(table->GetBlock(BufferSimple), color, plane);
  if (texture) table->SetTexture(Sampler_sDiffuseMap, texture);
  if (!inst->AddDrawRange(heap, D3DPT_TRIANGLESTRIP, 0, 2, 0)) return nullptr;
  return inst;
}

// The block of a buffer id in the newest table of the chain that holds it.
const float* FindBlock(const EffectParameterChain& chain, int32_t id) {
  for (const EffectParameterChain* c = &chain; c && c->mpTable; c = c->mpParent)
    if (c->mpTable->FindIndex(id) >= 0) return c->mpTable->GetBlock(id);
  return nullptr;
}

// --- Recording device ------------------------------------------------------------------------------------

class RenderInstDrawTest : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    RenderDevice::SetHeadlessBackBufferSize(64, 64);
    ASSERT_TRUE(Create(false));
    BuildEffectParameterCatalogue();
    EffectDeviceState::Get().Reset();
  }
  void TearDown() override {
    mpEffect.reset();
    EffectDeviceState::Get().Reset();
    DeviceFixture::TearDown();
  }

  std::string Obj(IUnknown* object) {
    return object ? "#" + std::to_string(Recorder()->ObjectNumber(object)) : std::string("null");
  }

  std::unique_ptr<R7HlslEffect_D3D> mpEffect;
};

// The pass reads the camera block at vertex registers 0-3, the object block
// at 4-6, the simple block at 7-8 and the diffuse map at pixel sampler 3.
TEST_F(RenderInstDrawTest, AnInstanceSendsItsChainsValuesVerticesAndDraw) {
  EffectParameterMask needed;
  needed.Set(BufferCamera);
  needed.Set(BufferObject);
  needed.Set(BufferSimple);
  needed.Set(Sampler_sDiffuseMap);
  mpEffect = std::make_unique<R7HlslEffect_D3D>(eEffect_SceneSimple, 0, 0, needed);
  R7HlslEffect_D3D::Pass* pass = mpEffect->AppendPass();
  pass->mVertexConstants[BufferCamera] = {0, 4};
  pass->mVertexConstants[BufferObject] = {4, 3};
  pass->mVertexConstants[BufferSimple] = {7, 2};
  pass->mPixelConstants[Sampler_sDiffuseMap] = {3, 1};
  pass->mNeededParameters = needed;
  pass->mVertexDecl = 0x1;
  Box box;
  ASSERT_TRUE(box.Make());
  R7Texture texture;
  ASSERT_TRUE(texture.CreateSolidColor(Color(1, 1, 1, 1)));

  ASSERT_TRUE(RenderThread::BeginFrame());
  RenderFrame* frame = RenderThread::GetCurrentFrame();
  RenderView* view = AddGameView(frame);
  ASSERT_NE(view, nullptr);
  const Matrix4 world = MatrixScalingTranslation(Vector3(0.25f, 0.5f, 1.0f), Vector3(0.5f, -0.25f, 0.0f));
  RenderInst* inst = RecordBox(view, mpEffect.get(), box, world, Color(1.0f, 0.5f, 0.25f, 1.0f), false, &texture);
  ASSERT_NE(inst, nullptr);
  // Frame, scene and camera tables under the instance's own.
  EXPECT_EQ(inst->mChain.GetDepth(), 4);
  RenderContext usage(frame->GetHeap());
  frame->Finalize(usage);
  const float* camera = FindBlock(inst->mChain, BufferCamera);
  ASSERT_NE(camera, nullptr);
  const std::vector<float> viewProjection(camera, camera + 16);
  TakeLog();
  RenderThread::SubmitFrame();
  const std::vector<std::string> log = TakeLog();

  // From the first shader to the last draw, the calls that carry the instance.
  const R7VertexArrayEffectData* data = box.mArray.FindEffectData(R7VertexArrayEffectData_D3D::ClassKey(), 0x1);
  ASSERT_NE(data, nullptr);
  IDirect3DVertexDeclaration9* declaration = static_cast<const R7VertexArrayEffectData_D3D*>(data)->mpDeclaration;
  std::vector<std::string> drawn;
  static const char* const kKept[] = {"SetVertexShaderConstantF", "SetPixelShaderConstantF", "SetTexture(",
                                      "CreateVertexDeclaration", "SetVertexDeclaration", "SetStreamSource",
                                      "SetIndices", "DrawPrimitive", "DrawIndexedPrimitive"};
  for (const std::string& line : log)
    for (const char* k : kKept)
      if (line.rfind(k, 0) == 0) drawn.push_back(line);
  // The instance's own table first (newest), then the camera's.
  const std::vector<std::string> expected = {
      "SetVertexShaderConstantF(4, 3)",
      "SetVertexShaderConstantF(7, 2)",
      "SetTexture(3, " + Obj(texture.GetDeviceTexture()) + ")",
      "SetVertexShaderConstantF(0, 4)",
      "CreateVertexDeclaration({0 0 2 0 0 0})",
      "SetVertexDeclaration(" + Obj(declaration) + ")",
      "SetStreamSource(0, " + Obj(box.mVertices.GetDeviceBuffer()) + ", 0, 12)",
      "SetStreamSourceFreq(0, 1)",
      "SetIndices(null)",
      "DrawPrimitive(5, 0, 2)",
      "SetTexture(3, null)",
      "SetIndices(null)",
      "SetVertexDeclaration(null)",
      "SetStreamSource(0, null, 0, 0)",
  };
  EXPECT_EQ(drawn, expected);
  EXPECT_EQ(Calls(log, "SetSamplerState(3, ").size(), 7u) << "an unknown stage gets every sampler state";

  // The registers hold the camera's view-projection, the world matrix's
  // columns as rows and the colour.
  std::vector<float> registers(9 * 4);
  Recorder()->GetVertexConstants(0, 9, registers.data());
  EXPECT_EQ(std::vector<float>(registers.begin(), registers.begin() + 16), viewProjection);
  const std::vector<float> object = {0.25f, 0, 0, 0.5f, 0, 0.5f, 0, -0.25f, 0, 0, 1, 0};
  EXPECT_EQ(std::vector<float>(registers.begin() + 16, registers.begin() + 28), object);
  EXPECT_EQ(std::vector<float>(registers.begin() + 28, registers.begin() + 32),
            (std::vector<float>{1.0f, 0.5f, 0.25f, 1.0f}));
}

// --- Pictures --------------------------------------------------------------------------------------------

class RenderInstPictureTest : public DeviceFixture {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "pictures are not taken under the thread sanitizer";
#endif
    DeviceFixture::SetUp();
    RegisterEngineTypes();
    R7EffectManager::ResetState();
    R7EffectManager::SetEffectTableHash(R7EffectManager::ComputeEffectTableHash());
    RenderDevice::SetDirect3DMaker(&MakeGLObject);
    RenderDevice::SetHeadlessBackBufferSize(64, 64);
  }
  void TearDown() override {
    R7EffectManager::ResetState();
    DeviceFixture::TearDown();
  }
};

// One frame with the box, read back as RGB per pixel; empty on failure.
std::vector<uint8_t> DrawBoxFrame(R7Effect* effect, Box& box, const char* png) {
  if (!RenderThread::BeginFrame()) return {};
  RenderFrame* frame = RenderThread::GetCurrentFrame();
  RenderView* view = AddGameView(frame);
  // Scaled to a quarter and moved up and right: clip x and y 0.25 .. 0.75.
  const Matrix4 world = MatrixScalingTranslation(Vector3(0.25f, 0.25f, 1.0f), Vector3(0.5f, 0.5f, 0.0f));
  if (!view || !RecordBox(view, effect, box, world, Color(1.0f, 0.5f, 0.0f, 1.0f), true)) return {};
  RenderContext usage(frame->GetHeap());
  frame->Finalize(usage);
  RenderThread::SubmitFrame();
  RenderThread::WaitForIdle();
  EXPECT_TRUE(FrameCapture::WriteBackBuffer(String(png)));
  std::vector<uint8_t> rgba;
  uint32_t width = 0, height = 0;
  IDirect3DSurface9* surface = RenderDevice::GetBackBufferTexture()->GetSurface(0, 0);
  const bool read = surface && D3D9Shim::ReadSurfaceRGBA(surface, rgba, width, height);
  if (surface) surface->Release();
  if (!read || width != 64 || height != 64) return {};
  return rgba;
}

TEST_F(RenderInstPictureTest, TheDemoEffectDrawsABoxWhereItsMatricesPutItAlsoAfterAReset) {
  StartThread(false);
  CREATE_GL_DEVICE_OR_SKIP();
  ASSERT_FALSE(D3D9Shim::IsRecording(RenderDevice::GetDevice()));
  BuildEffectParameterCatalogue();
  RenderDevice::SetBackgroundColor(Color(0.0f, 0.0f, 0.25f, 1.0f));

  // The demo's build writes its effects beside the tests.
  std::ifstream in("Demo/SceneSimple_QHi.r7fxb", std::ios::binary);
  typetest::Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(file.empty()) << "the demo's build writes SceneSimple_QHi.r7fxb";
  R7EffectBinary binary;
  ASSERT_EQ(typetest::ReadBinary(CreateBufferStream(Symbol("effect.r7fxb"), file.data(), file.size()), binary), 1);
  Box box;
  ASSERT_TRUE(box.Make());

  // The box covers x 40..56 and y 8..24 in pixels (the top is clip y 1):
  // 16 x 16 pixels. Which row a pixel centre lying on an edge goes to is the
  // rasteriser's choice, so the points checked keep off the edges.
  const struct {
    uint32_t x, y;
    bool inside;
  } checks[] = {{48, 16, true}, {41, 10, true}, {54, 22, true}, {38, 16, false},
                {58, 16, false}, {48, 6, false}, {48, 26, false}, {16, 48, false}};
  const std::vector<int> boxColour{255, 128, 0};
  const std::vector<int> background{0, 0, 63};
  std::vector<uint8_t> pictures[2];
  const char* const names[2] = {"render_inst_box.png", "render_inst_box_reset.png"};
  for (int32_t round = 0; round < 2; ++round) {
    SCOPED_TRACE(names[round]);
    if (round == 1) {
      // The reset drops the vertex arrays' declarations, made again on
      // demand; a binary outside the cache keeps its effects.
      const int32_t effects = binary.GetEffectList().GetCount();
      RenderDevice::RequestReset();
      RenderDevice::HandleDeviceReset();
      EXPECT_EQ(binary.GetEffectList().GetCount(), effects);
      EXPECT_TRUE(box.mArray.mEffectData.empty());
    }
    R7Effect* effect = binary.GetEffect(0);
    ASSERT_NE(effect, nullptr);
    pictures[round] = DrawBoxFrame(effect, box, names[round]);
    ASSERT_EQ(pictures[round].size(), 64u * 64u * 4u);
    auto rgb = [&](uint32_t x, uint32_t y) {
      const uint8_t* p = &pictures[round][(y * 64 + x) * 4];
      return std::vector<int>{p[0], p[1], p[2]};
    };
    for (const auto& c : checks) EXPECT_EQ(rgb(c.x, c.y), c.inside ? boxColour : background) << c.x << ", " << c.y;
    int32_t boxPixels = 0;
    for (uint32_t y = 0; y < 64; ++y)
      for (uint32_t x = 0; x < 64; ++x) boxPixels += rgb(x, y) == boxColour ? 1 : 0;
    EXPECT_EQ(boxPixels, 16 * 16);
  }
  EXPECT_TRUE(pictures[0] == pictures[1]) << "the picture after the reset differs";
}

}  // namespace
