// Geometry through the GL back end: a vertex array's declaration feeds the
// vertex inputs by slot (position at location 0, corner at 1, colour at 5),
// once plainly and once instanced (the main buffer repeated per instance,
// the other buffer advancing per instance). Written as PNG into the build
// folder, pixels checked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "D3D9/D3D9Shim.h"
#include "GeometryTestSupport.h"
#include "PictureTestSupport.h"
#include "render/device/DynamicDrawData.h"
#include "render/device/FrameCapture.h"
#include "render/device/R7VertexArray.h"
#include "render/device/R7VertexArrayEffectData_D3D.h"

namespace {

using namespace geometrytest;
using D3DData = R7VertexArrayEffectData_D3D;

// The plain draw has no stream for inCorner, so its triangle stays in place only if that input
// reads as zero. Depth is fixed at 0.5; the z of each vertex is ignored.
const char* const kVertexShader = R"(
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec2 inCorner;
layout(location = 5) in vec4 inColor;
out vec4 vColor;
void main() {
  gl_Position = vec4(inPosition.xy + inCorner * 0.2, 0.5, 1.0);
  vColor = inColor;
}
)";
const char* const kPixelShader = R"(
in vec4 vColor;
void main() { oC0 = vColor; }
)";

// 12 bytes of floats plus 4 of colour give 16 with no padding, the stride that both Create calls
// pass. A new member would break that match.
struct ColoredVertex {
  float mPosition[3];
  uint8_t mColor[4];  // eVTypeU8N x 4: red, green, blue, alpha in memory order
};

class GeometryPictureTest : public GeometryFixture {
 protected:
  // GTEST_SKIP returns at once, so the base SetUp does not run, yet GoogleTest still calls
  // TearDown. mbOwnJobMemory is false then, so no job memory is destroyed.
  void SetUp() override {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "pictures are not taken under the thread sanitizer";
#endif
    GeometryFixture::SetUp();
    RenderDevice::SetDirect3DMaker(&rendertest::MakeGLObject);
    // The pixel coordinates checked below hold only for a 64 x 64 target.
    RenderDevice::SetHeadlessBackBufferSize(64, 64);
  }
};

// Binds the array's streams for a slot mask as an effect's draw does.
void Bind(IDirect3DDevice9* device, R7VertexArray& array, uint32_t mask) {
  // Bit n of the mask asks for slot n: 0x21 is slots 0 and 5, 0x23 adds slot 1. These must agree
  // with the locations in the vertex shader.
  D3DData* data = array.GetEffectData(D3DData::ClassKey(), nullptr, mask);
  device->SetVertexDeclaration(data->mpDeclaration);
  for (int32_t i = 0; i < data->mStreamCount; ++i) {
    device->SetStreamSource(static_cast<uint32_t>(i), data->mpStreams[i], 0, static_cast<uint32_t>(data->mStrides[i]));
    device->SetStreamSourceFreq(static_cast<uint32_t>(i), data->mFrequencies[i]);
  }
  device->SetIndices(data->mpIndexBuffer);
}

TEST_F(GeometryPictureTest, PlainAndInstancedGeometryLandWhereTheirStreamsSay) {
  StartThread(false);
  CREATE_GL_DEVICE_OR_SKIP();
  IDirect3DDevice9* device = RenderDevice::GetDevice();
  // A recording device would leave no pixels to check.
  ASSERT_FALSE(D3D9Shim::IsRecording(device));

  // A red triangle in the top-left quadrant.
  const ColoredVertex triangle[3] = {{{-1, 1, 0}, {255, 0, 0, 255}}, {{0, 1, 0}, {255, 0, 0, 255}},
                                     {{-1, 0, 0}, {255, 0, 0, 255}}};
  R7VertexBuffer plain;
  ASSERT_EQ(DynamicDrawData::SetupVertexFormat(&plain, 6), 16);
  ASSERT_TRUE(plain.Create(3, 16, eResourceUsage_Static, triangle));
  R7VertexArray plainArray;
  // Despite its name, this call is what attaches the buffer; nothing else gives plainArray a
  // stream.
  plainArray.ClearStreams(&plain);

  // Two instances of a corner quad: green at (0.5, 0.5), blue at (0.5, -0.5).
  const float cornerData[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
  R7VertexBuffer corners;
  ASSERT_EQ(DynamicDrawData::SetupVertexFormat(&corners, 3), 8);
  ASSERT_TRUE(corners.Create(4, 8, eResourceUsage_Static, cornerData));
  const ColoredVertex instanceData[2] = {{{0.5f, 0.5f, 0}, {0, 255, 0, 255}}, {{0.5f, -0.5f, 0}, {0, 0, 255, 255}}};
  R7VertexBuffer instances;
  DynamicDrawData::SetupVertexFormat(&instances, 6);
  ASSERT_TRUE(instances.Create(2, 16, eResourceUsage_Static, instanceData));
  const uint16_t quad[6] = {0, 1, 2, 2, 3, 0};
  R7IndexBuffer indices;
  ASSERT_TRUE(indices.Create(6, 101, eResourceUsage_Static, quad));
  R7VertexArray instancedArray;
  // The corners have to end up in stream 0, because the draw below sets its instance count on that
  // stream.
  instancedArray.SetMainVertexBuffer(&corners);
  instancedArray.ClearStreams(&instances);
  instancedArray.SetIndexBuffer(&indices);

  IDirect3DVertexShader9* vs = nullptr;
  IDirect3DPixelShader9* ps = nullptr;
  const std::vector<uint8_t> vsBlob = D3D9Shim::MakeShaderBlob(D3DVS_VERSION(3, 0), kVertexShader);
  const std::vector<uint8_t> psBlob = D3D9Shim::MakeShaderBlob(D3DPS_VERSION(3, 0), kPixelShader);
  ASSERT_EQ(device->CreateVertexShader(reinterpret_cast<const DWORD*>(vsBlob.data()),
                                       static_cast<uint32_t>(vsBlob.size()), &vs), D3D_OK);
  ASSERT_EQ(device->CreatePixelShader(reinterpret_cast<const DWORD*>(psBlob.data()),
                                      static_cast<uint32_t>(psBlob.size()), &ps), D3D_OK);

  ASSERT_TRUE(RenderDevice::BeginScene());
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  // The triangle winds clockwise on screen and the quad counter-clockwise, so culling either way
  // would lose one of them.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // Only the colour target is cleared, so a depth test would depend on whatever the depth buffer
  // holds.
  device->SetRenderState(D3DRS_ZENABLE, 0);
  device->SetVertexShader(vs);
  device->SetPixelShader(ps);
  Bind(device, plainArray, 0x21);
  RenderDevice::Draw(4, 0, 1);
  Bind(device, instancedArray, 0x23);
  // Must follow Bind, which writes the array's own frequency to stream 0. The added 2 is the
  // number of instances.
  device->SetStreamSourceFreq(0, 0x40000000u + 2);
  // The last argument counts the triangles of one quad, as the 1 does in the plain draw; the
  // repeat for the second instance comes from the stream frequency.
  RenderDevice::DrawIndexed(4, 0, 4, 0, 2);
  RenderDevice::EndScene();
  device->SetVertexShader(nullptr);
  device->SetPixelShader(nullptr);
  device->SetVertexDeclaration(nullptr);
  device->SetIndices(nullptr);
  // The instanced draw used two streams. Unbinding them keeps the device from pointing at buffers
  // that are destroyed when the test returns.
  for (uint32_t i = 0; i < 2; ++i) device->SetStreamSource(i, nullptr, 0, 0);
  vs->Release();
  ps->Release();

  EXPECT_TRUE(FrameCapture::WriteBackBuffer(String("geometry_streams.png")));
  std::vector<uint8_t> rgba;
  uint32_t width = 0, height = 0;
  IDirect3DSurface9* surface = RenderDevice::GetBackBufferTexture()->GetSurface(0, 0);
  ASSERT_NE(surface, nullptr);
  ASSERT_TRUE(D3D9Shim::ReadSurfaceRGBA(surface, rgba, width, height));
  surface->Release();
  ASSERT_EQ(width, 64u);
  // Rows run from the top, four bytes a pixel: (48, 16) starts at byte (16 * 64 + 48) * 4 = 4288.
  // Alpha is left out.
  auto pixel = [&](uint32_t x, uint32_t y) {
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  // Clip x maps to (x + 1) * 32 and y to (1 - y) * 32, so the instance at (0.5, 0.5) is centred on
  // (48, 16). Corners of 0.2 reach 6.4 pixels each way, which takes in (52, 20) but not (48, 32).
  // The triangle covers x + y < 32, so (4, 4) is red and (28, 28) stays black.
  const struct {
    uint32_t x, y;
    std::vector<int> rgb;
    const char* what;
  } checks[] = {
      {4, 4, {255, 0, 0}, "the triangle's colour from slot 5"},
      {28, 28, {0, 0, 0}, "outside the triangle"},
      {48, 16, {0, 255, 0}, "first instance"},
      {48, 48, {0, 0, 255}, "second instance"},
      {52, 20, {0, 255, 0}, "first instance, offset by its corner"},
      {48, 32, {0, 0, 0}, "between the instances"},
      {16, 48, {0, 0, 0}, "bottom left: nothing drawn"},
  };
  // Exact comparison works because each shape has one colour, made of 0 and 255 only.
  for (const auto& c : checks) EXPECT_EQ(pixel(c.x, c.y), c.rgb) << c.what << " at " << c.x << "," << c.y;
}

}  // namespace
