// DebugDraw: shapes, quads, text and cursors recorded into the frame.
#include "render/device/DebugDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/LinearHeap.h"
#include "handles/Handle.h"
#include "platform/base/ProgramServices.h"
#include "render/device/CursorDrawing.h"
#include "render/device/DynamicDrawData.h"
#include "render/device/EffectParameterCatalogue.h"
#include "render/device/EffectParameterTable.h"
#include "render/device/Font.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectManager.h"
#include "render/device/R7EffectPreloadManager.h"
#include "render/device/R7EffectTypes.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderFrameUpdateList.h"
#include "render/device/RenderThread.h"
#include "render/device/StaticRenderResources.h"
#include "render/scene/RenderFrameHeap.h"
#include "render/scene/RenderInst.h"
#include "render/scene/RenderParameterBlocks.h"
#include "render/scene/RenderView.h"
#include "scene/WindowPicking.h"

namespace {

using namespace StaticRenderResources;

// Primitive types as the device numbers them.
enum : uint8_t { ePrim_LineList = 2, ePrim_LineStrip = 3, ePrim_TriangleList = 4, ePrim_TriangleFan = 6 };
// Dynamic vertex formats: 3D position; 3D position and packed colour; 2D
// position and texture coordinates.
enum : int32_t { eFormat_Position = 0, eFormat_PositionColor = 6, eFormat_Position2DTexCoord = 7 };

constexpr uint32_t kFeatureTexture = 0x80;       // the textured screen draws
constexpr uint32_t kFeatureVertexColor = 0x400;  // vertex colours
constexpr uint32_t kVarianceClipPlane = 0x1000;
constexpr float kDefaultAspect = 16.0f / 9.0f;

R7RenderStateBlock MakeDefaultState() {
  R7RenderStateBlock state;
  state.SetBlendMode(1);
  state.SetField(R7RenderStateBlock::eCullMode, 0);
  return state;
}

// The screen draws' states: the blend mode, no culling, no depth test or
// writes, and depth function field 3 as given.
void SetScreenState(R7RenderStateBlock& state, int32_t blendMode, uint32_t depthFunction) {
  state.SetBlendMode(blendMode);
  state.SetField(R7RenderStateBlock::eCullMode, 0);
  state.SetField(R7RenderStateBlock::eZEnable, 0);
  state.SetField(R7RenderStateBlock::eZWriteEnable, 0);
  state.SetField(R7RenderStateBlock::eZFunc, depthFunction);
}

// Under "Gamma Correct" colours are given in gamma space and drawn linear.
Color DrawColor(const Color& color) {
  Color out = color;
  if (RenderDevice::GetRenderPrefs().mbGammaCorrect) out.GammaToLinear();
  return out;
}

uint32_t PackColor(const float rgba[4]) {
  uint32_t packed = 0;
  for (int32_t c = 0; c < 4; ++c) {
    const float v = std::clamp(rgba[c], 0.0f, 1.0f);
    packed |= static_cast<uint32_t>(v * 255.0f) << (8 * c);
  }
  return packed;
}

// The instance's parameters: BufferObject (the world matrix) and BufferSimple
// (colour and clip plane), plus for screen draws an orthographic
// BufferCamera, the default BufferTexture and the sampled texture.
void FillParameters(RenderInst* inst, LinearHeap* heap, const Matrix4& world, const Color& color,
                    const float clipPlane[4], const RenderPass* screenPass, const Matrix4* projection,
                    R7Texture* texture) {
  EffectParameterMask mask;
  mask.Set(BufferObject);
  mask.Set(BufferSimple);
  if (screenPass) {
    mask.Set(BufferCamera);
    mask.Set(BufferTexture);
    mask.Set(Sampler_sDiffuseMap);
  }
  EffectParameterTable* table = EffectParameterTable::Create(inst->mChain, heap, mask);
  if (!table) return;
  if (float* object = table->GetBlock(BufferObject)) {
    RenderInst::SetWorldMatrixParams(object, world, RenderObjectParams::GetDefault());
  }
  if (float* simple = table->GetBlock(BufferSimple)) RenderInst::FillParameterBlock40(simple, DrawColor(color), clipPlane);
  if (screenPass) {
    if (float* textureBlock = table->GetBlock(BufferTexture)) {
      // An identity texture transform: the catalogue's default block is all
      // zeros, which would send every texture coordinate to (0, 0) and draw
      // the whole quad in the colour of one corner. sTextureMatrix0 and 1
      // are the transform's u and v rows.
      const EffectParameterIdInfo& info = GetEffectParameterIdInfo(BufferTexture);
      std::memset(textureBlock, 0, sizeof(float) * static_cast<size_t>(info.mSize));
      textureBlock[0] = 1.0f;  // sTextureMatrix0 (1, 0, 0, 0)
      textureBlock[5] = 1.0f;  // sTextureMatrix1 (0, 1, 0, 0)
    }
    table->SetTexture(Sampler_sDiffuseMap, texture);
    if (float* camera = table->GetBlock(BufferCamera)) {
      RenderCameraParams params;
      params.mViewport = screenPass->GetViewport();
      params.mTargetWidth = screenPass->GetTargetWidth();
      params.mTargetHeight = screenPass->GetTargetHeight();
      params.mProjectionMatrix = *projection;
      params.mAspect = kDefaultAspect;
      SetCameraParameterBuffer(camera, params);
    }
  }
  table->MarkUsed();
  // A texture drawn on the screen is asked for in full by its frame.
  if (texture) {
    if (RenderFrameUpdateList* updates = RenderThread::GetFrameUpdateList()) updates->QueueUpdate(texture, 2, 0.0f);
  }
}

RenderInst* NewInst(RenderPass* pass, R7Effect* effect, uint64_t key, const R7RenderStateBlock& state) {
  RenderInst* inst = pass ? pass->NewInst() : nullptr;
  if (!inst) return nullptr;
  inst->mKey = key;
  inst->mRenderState = state;
  inst->mpEffect = effect;
  return inst;
}

// The instance's debug name: the drawing operation and the record's name.
void NameInst(RenderInst* inst, LinearHeap* heap, const char* operation, const char* name) {
  inst->mpDebugName = FormatFrameString(heap, "%s: %s", operation, name ? name : "");
}

// A 3D draw: the record's effect (with extra features), an instance in the
// view's pass of the record's kind, named after the operation, and its
// parameters; null when any is missing.
RenderInst* Begin3D(RenderView* view, const DebugDrawParams& params, uint32_t extraFeatures, const Matrix4& shape,
                    const char* operation) {
  if (!view) return nullptr;
  R7Effect* effect = params.GetEffect(eEffect_SceneSimple, extraFeatures);
  if (!effect) return nullptr;
  RenderInst* inst = NewInst(view->GetPass(params.mPassKind), effect, params.mSortKey, params.mRenderState);
  if (!inst) return nullptr;
  NameInst(inst, view->GetHeap(), operation, params.mpName);
  FillParameters(inst, view->GetHeap(), shape * params.mTransform, params.mColor, params.mClipPlane, nullptr, nullptr,
                 nullptr);
  return inst;
}

void StaticShape(RenderInst* inst, int32_t array) { inst->mpVertexArray = GetVertexArray(array); }

// Vertices for this frame; the instance draws from their vertex array.
template <class T>
T* DynamicVertices(RenderInst* inst, int32_t format, int32_t count, int32_t indexKind) {
  DynamicDrawData::Handout handout;
  void* vertices = DynamicDrawData::GetVertices(handout, format, count, indexKind);
  if (!vertices) return nullptr;
  inst->mpVertexArray = handout.mpVertexArray;
  return static_cast<T*>(vertices);
}

// Screen draws in pixels: x from 0 to width, y from 0 at the top to height.
Matrix4 PixelProjection(int32_t width, int32_t height) {
  return MatrixOrthoOffCenter(0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 0.0f, 1.0f);
}

float ViewportAspect(const RenderPass* pass) {
  const RenderViewport& viewport = pass->GetViewport();
  return viewport.mHeight > 0 ? static_cast<float>(viewport.mWidth) / static_cast<float>(viewport.mHeight)
                              : kDefaultAspect;
}

const float kNoClipPlane[4] = {0.0f, 0.0f, 0.0f, 0.0f};

// The pen walking a string: one quad per visible glyph. The string draws
// from the font's first page: a glyph on another page, or on a page the
// font does not have, advances the pen without a quad.
struct GlyphWalker {
  Font* mpFont;
  const char* mpText;
  int32_t mLength;
  int32_t mIndex = 0;
  float mX = 0.0f, mY = 0.0f;

  // The next visible glyph and its top-left pen position; false at the end.
  bool Next(const Font::GlyphInfo*& glyph, float& x, float& y) {
    while (mIndex < mLength) {
      const uint8_t c = static_cast<uint8_t>(mpText[mIndex++]);
      const Font::GlyphInfo* info = mpFont->GetGlyphInfo(c);
      if (c == '\n' || c == '\r') {
        mX = 0.0f;
        mY += mpFont->mHeight;
        continue;
      }
      if (!info) continue;
      if (c == ' ' || info->mWidth <= 0.0f || info->mTexturePage != 0 || !mpFont->GetTexture(0)) {
        mX += info->mXAdvance;
        continue;
      }
      glyph = info;
      x = mX;
      y = mY;
      mX += info->mXAdvance;
      return true;
    }
    return false;
  }
};

}  // namespace

// --- Records ------------------------------------------------------------------------------------------

DebugDrawParams::DebugDrawParams() : mRenderState(MakeDefaultState()) {}

void DebugDrawParams::SetBlendMode(int32_t blendMode) {
  if (blendMode != mBlendMode) mRenderState.SetBlendMode(blendMode);
  mBlendMode = blendMode;
}

uint32_t DebugDrawParams::GetVariance() const {
  return BlendModeToAlphaFlags(mBlendMode) | (mClipPlane[3] != 0.0f ? kVarianceClipPlane : 0u);
}

R7Effect* DebugDrawParams::GetEffect(int32_t effectType, uint32_t extraFeatures) const {
  return DebugDraw::GetEffect(effectType, mFeatures | extraFeatures, GetVariance(), mBlendMode);
}

DebugDrawParams2D::DebugDrawParams2D() : mRenderState(MakeDefaultState()) {}

void DebugDrawParams2D::SetBlendMode(int32_t blendMode) {
  if (blendMode != mBlendMode) mRenderState.SetBlendMode(blendMode);
  mBlendMode = blendMode;
}

uint32_t DebugDrawParams2D::GetVariance() const { return BlendModeToAlphaFlags(mBlendMode); }

R7Effect* DebugDrawParams2D::GetEffect(int32_t effectType, uint32_t extraFeatures) const {
  return DebugDraw::GetEffect(effectType, mFeatures | extraFeatures, GetVariance(), mBlendMode);
}

namespace DebugDraw {

R7Effect* GetEffect(int32_t effectType, uint32_t features, uint32_t variance, int32_t blendMode) {
  Handle<R7EffectBinary> handle;
  R7EffectManager::GetEffectAtCurrentQuality(handle, effectType, features);
  // A recording keeps the variant as asked, beside the effect use that the
  // lookup above recorded.
  if (R7EffectPreloadManager* preloader = R7EffectPreloadManager::Get())
    preloader->RecordVarianceUse(effectType, features, variance, blendMode);
  HandleObjectInfo* info = handle.GetHandleObjectInfo();
  if (!info) return nullptr;
  info->StampLastUsed();
  R7EffectBinary* binary = handle.Get();  // loads it when it may
  if (!binary) return nullptr;
  R7RenderResource::MarkUsed(binary);
  return binary->GetEffect(variance, static_cast<uint32_t>(blendMode));
}

// --- Screen space ------------------------------------------------------------------------------------

void DrawBillboard(RenderView* view, const DebugDrawParams2D& params, const Vector2& position, const Vector2& size) {
  RenderPass* pass = view ? view->GetPass(params.mPassKind) : nullptr;
  if (!pass) return;
  R7Effect* effect = params.GetEffect(eEffect_SceneSimple_Texture, kFeatureTexture);
  if (!effect) return;
  RenderInst* inst = NewInst(pass, effect, params.mSortKey, params.mRenderState);
  if (!inst) return;
  NameInst(inst, view->GetHeap(), "DrawBillboad", params.mpName);
  const float width = static_cast<float>(params.mTargetWidth), height = static_cast<float>(params.mTargetHeight);
  const Matrix4 world =
      MatrixScalingTranslation(Vector3(size.x, size.y, 1.0f), Vector3(width * position.x, height * position.y, 0.0f));
  const Matrix4 projection = PixelProjection(params.mTargetWidth, params.mTargetHeight);
  FillParameters(inst, view->GetHeap(), world, params.mColor, kNoClipPlane, pass, &projection, params.mpTexture);
  StaticShape(inst, eVertexArray_Quad);
  inst->AddDrawRange(view->GetHeap(), ePrim_TriangleFan, 0, 2, 1);
}

void DrawFullscreenTexture(RenderPass* pass, R7Texture* texture, const Color& color, bool keepAspect, bool flip) {
  if (!pass) return;
  R7Effect* effect = GetEffect(eEffect_SceneSimple_Texture, 0, 0, -1);
  if (!effect) return;
  DebugDrawParams2D params;
  SetScreenState(params.mRenderState, 0, 3);
  RenderInst* inst = NewInst(pass, effect, params.mSortKey, params.mRenderState);
  if (!inst) return;
  const float w = keepAspect ? ViewportAspect(pass) / kDefaultAspect : 1.0f;
  // Pixel centres sit on whole coordinates: the quad moves half a pixel left
  // and up so that its edges lie on pixel edges. Every pixel is then covered
  // once (an edge through pixel centres leaves a row of the clear colour) and
  // samples the texture where it lies.
  const RenderViewport& viewport = pass->GetViewport();
  const float dx = viewport.mWidth > 0 ? 0.5f * w / static_cast<float>(viewport.mWidth) : 0.0f;
  const float dy = viewport.mHeight > 0 ? 0.5f / static_cast<float>(viewport.mHeight) : 0.0f;
  const float left = (1.0f - w) * 0.5f + dx;
  const Matrix4 projection = flip ? MatrixOrthoOffCenter(left, left + w, -dy, 1.0f - dy, 0.0f, 1.0f)
                                  : MatrixOrthoOffCenter(left, left + w, 1.0f + dy, dy, 0.0f, 1.0f);
  LinearHeap* heap = pass->GetOwner() ? pass->GetOwner()->GetHeap() : nullptr;
  FillParameters(inst, heap, Matrix4(), color, kNoClipPlane, pass, &projection, texture);
  StaticShape(inst, eVertexArray_Quad);
  inst->AddDrawRange(heap, ePrim_TriangleFan, 0, 2, 1);
}

void DrawSprite(RenderPass* pass, R7Texture* texture, const Vector2& position, const Vector2& size, float angle,
                const Color& color) {
  if (!pass) return;
  R7Effect* effect = GetEffect(eEffect_SceneSimple_Texture, 0, 0, -1);
  if (!effect) return;
  DebugDrawParams2D params;
  SetScreenState(params.mRenderState, 1, 7);
  RenderInst* inst = NewInst(pass, effect, params.mSortKey, params.mRenderState);
  if (!inst) return;
  const Matrix4 projection = MatrixOrthoOffCenter(0.0f, 1.0f, 1.0f / ViewportAspect(pass), 0.0f, 0.0f, 1.0f);
  Matrix4 world = MatrixScaling(size.x, size.y, 1.0f);
  if (std::fabs(angle) > 1e-6f) {
    // About the quad's centre, around (0, 0, -1).
    const Vector3 centre(size.x * 0.5f, size.y * 0.5f, 0.0f);
    const float s = std::sin(angle * 0.5f);
    const Quaternion turn(0.0f, 0.0f, -s, std::cos(angle * 0.5f));
    world = world * MatrixTranslation(Vector3(-centre.x, -centre.y, 0.0f)) * MatrixRotationQuaternion(turn) *
            MatrixTranslation(centre);
  }
  world = world * MatrixTranslation(Vector3(position.x, position.y, 0.0f));
  LinearHeap* heap = pass->GetOwner() ? pass->GetOwner()->GetHeap() : nullptr;
  FillParameters(inst, heap, world, color, kNoClipPlane, pass, &projection, texture);
  StaticShape(inst, eVertexArray_Quad);
  inst->AddDrawRange(heap, ePrim_TriangleFan, 0, 2, 1);
}

void DrawString(RenderView* view, const DebugDrawParams2D& params, const Vector2& position, const char* text,
                int32_t length) {
  RenderPass* pass = view ? view->GetPass(params.mPassKind) : nullptr;
  if (!pass || !text || length <= 0) return;
  Font* font = GetDefaultFont();
  if (!font) return;
  R7Texture* texture = font->GetTexture(0);
  R7RenderResource::MarkUsed(texture);
  R7Effect* effect = params.GetEffect(eEffect_SceneSimple_Texture, 0);
  if (!effect) return;

  int32_t total = 0;
  {
    GlyphWalker counter{font, text, length};
    const Font::GlyphInfo* glyph = nullptr;
    float x = 0.0f, y = 0.0f;
    while (counter.Next(glyph, x, y)) ++total;
  }
  if (total == 0) return;

  const float width = static_cast<float>(params.mTargetWidth), height = static_cast<float>(params.mTargetHeight);
  const Matrix4 world = MatrixTranslation(Vector3(width * position.x, height * position.y, 0.0f));
  const Matrix4 projection = PixelProjection(params.mTargetWidth, params.mTargetHeight);
  LinearHeap* heap = view->GetHeap();
  GlyphWalker walker{font, text, length};
  // The shared quad index list covers so many quads: longer strings draw in
  // several instances.
  for (int32_t done = 0; done < total;) {
    const int32_t quads = std::min(total - done, kQuadListQuads);
    RenderInst* inst = NewInst(pass, effect, params.mSortKey, params.mRenderState);
    if (!inst) return;
    inst->mpDebugName = FormatFrameString(heap, "DrawString[%s]: %.*s", params.mpName ? params.mpName : "", length, text);
    float* vertices = DynamicVertices<float>(inst, eFormat_Position2DTexCoord, quads * 4, DynamicDrawData::eIndex_SharedQuads);
    if (!vertices) {
      inst->mpEffect = nullptr;
      return;
    }
    for (int32_t q = 0; q < quads; ++q) {
      const Font::GlyphInfo* glyph = nullptr;
      float x = 0.0f, y = 0.0f;
      walker.Next(glyph, x, y);
      const float left = x + glyph->mXOffset, top = y + glyph->mYOffset;
      const float right = left + glyph->mWidth, bottom = top + glyph->mHeight;
      const TRect<float>& uv = glyph->mGlyph;
      const float quad[16] = {left,  top,    uv.left,  uv.top,    left,  bottom, uv.left,  uv.bottom,
                              right, bottom, uv.right, uv.bottom, right, top,    uv.right, uv.top};
      std::memcpy(vertices + q * 16, quad, sizeof quad);
    }
    FillParameters(inst, heap, world, params.mColor, kNoClipPlane, pass, &projection, texture);
    inst->AddDrawRange(heap, ePrim_TriangleList, 0, static_cast<uint32_t>(quads * 2), 1);
    inst->SetDrawCounts(0, static_cast<uint32_t>(quads * 4));
    done += quads;
  }
}

void DrawString(RenderView* view, const DebugDrawParams2D& params, const Vector2& position, const String& text) {
  DrawString(view, params, position, text.c_str(), static_cast<int32_t>(text.length()));
}

void DrawStringf(RenderView* view, const DebugDrawParams2D& params, const Vector2& position, const char* format, ...) {
  char buffer[kStringfBufferSize];
  va_list arguments;
  va_start(arguments, format);
  const int32_t length = vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  // A longer text is cut where the buffer ends, not drawn past it.
  DrawString(view, params, position, buffer, std::min(length, kStringfBufferSize - 1));
}

void DrawCursors(RenderView* view) {
  DebugDrawParams2D params;
  params.mpName = "DrawCursors";
  RenderDevice::GetWindowSize(params.mTargetWidth, params.mTargetHeight);
  SetScreenState(params.mRenderState, 1, 3);
  for (int32_t i = 0; i < ProgramServices::GetCursorCount(); ++i) {
    if (!CursorDrawing::IsVisible(i)) continue;
    int32_t x = 0, y = 0;
    ProgramServices::GetCursorPosition(i, x, y);
    Agent* agent = WindowPicking::PickAt(x, y, true);
    if (agent == nullptr) {
      CursorDrawing::RollOff(i);
    } else if (agent != CursorDrawing::GetRolledOverAgent(i)) {
      CursorDrawing::RollOff(i);
      CursorDrawing::RollOn(i, agent);
    }

    // The look after the rollover, which may have changed it.
    CursorDrawing::Look look;
    if (!CursorDrawing::GetLook(i, look)) continue;
    HandleLock<R7Texture> texture(look.mhTexture);
    if (!texture.IsLoaded()) {
      CursorDrawing::Look first;
      if (!CursorDrawing::GetLook(0, first)) continue;
      texture = first.mhTexture;
      if (!texture.IsLoaded()) continue;
    }
    R7RenderResource::MarkUsed(texture.Get());
    const int32_t width = params.mTargetWidth, height = params.mTargetHeight;
    if (width <= 0 || height <= 0) continue;
    x = std::clamp(x, 0, width);
    y = std::clamp(y, 0, height);
    params.mpTexture = texture.Get();
    params.mColor = look.mColor;
    DrawBillboard(view,
                  params,
                  Vector2((static_cast<float>(x) + look.mOffsetX) / static_cast<float>(width),
                          (static_cast<float>(y) - look.mOffsetY) / static_cast<float>(height)),
                  Vector2(look.mSize, look.mSize));
  }
}

// --- 3D shapes -----------------------------------------------------------------------------------------

void DrawBox(RenderView* view, const DebugDrawParams& params, int32_t mode, const Vector3& minimum,
             const Vector3& maximum) {
  if (mode != 0 && mode != 1) return;
  const Vector3 half((maximum.x - minimum.x) * 0.5f, (maximum.y - minimum.y) * 0.5f, (maximum.z - minimum.z) * 0.5f);
  const Vector3 centre((maximum.x + minimum.x) * 0.5f, (maximum.y + minimum.y) * 0.5f,
                       (maximum.z + minimum.z) * 0.5f);
  RenderInst* inst = Begin3D(view, params, 0, MatrixScalingTranslation(half, centre), "DrawBox");
  if (!inst) return;
  LinearHeap* heap = view->GetHeap();
  if (mode == 0) {
    StaticShape(inst, eVertexArray_SolidBox);
    inst->AddDrawRange(heap, ePrim_TriangleList, 0, 12, 1);
    inst->SetDrawCounts(0, 35);
  } else {
    StaticShape(inst, eVertexArray_WireBox);
    // Ranges are kept newest first: pushed last to first, they draw in index order.
    for (int32_t strip = 3; strip >= 0; --strip) {
      inst->AddDrawRange(heap, ePrim_LineStrip, static_cast<uint32_t>(strip * 4), 3, 1);
    }
    inst->SetDrawCounts(0, 15);
  }
}

void DrawSphere(RenderView* view, const DebugDrawParams& params, int32_t mode, const Vector3& scale) {
  if (mode != 1) return;
  RenderInst* inst = Begin3D(view, params, 0, MatrixScaling(scale.x, scale.y, scale.z), "DrawSphere");
  if (!inst) return;
  StaticShape(inst, eVertexArray_WireSphere);
  inst->AddDrawRange(view->GetHeap(), ePrim_LineList, 0, 400, 1);
  inst->SetDrawCounts(0, 65535);
}

void DrawSphere(RenderView* view, const DebugDrawParams& params, int32_t mode, float radius) {
  DrawSphere(view, params, mode, Vector3(radius, radius, radius));
}

void DrawArc(RenderView* view, const DebugDrawParams& params, int32_t mode, float radius, float startAngle,
             float endAngle) {
  if (mode != 0 && mode != 1) return;
  if (endAngle < startAngle) std::swap(startAngle, endAngle);
  constexpr int32_t kSegments = 32;
  const float step = (endAngle - startAngle) / static_cast<float>(kSegments);
  RenderInst* inst = Begin3D(view, params, 0, MatrixScalingUniform(radius), "DrawArc");
  if (!inst) return;
  Vector3* vertices = DynamicVertices<Vector3>(inst, eFormat_Position, kSegments + 2, DynamicDrawData::eIndex_None);
  if (!vertices) {
    inst->mpEffect = nullptr;
    return;
  }
  int32_t count = 0;
  if (mode == 0) vertices[count++] = Vector3(0.0f, 0.0f, 0.0f);
  // The point at angle a: (0, 0, 1) turned by a degrees about (0, -1, 0).
  const float toRadians = 3.14159265358979f / 180.0f;
  auto point = [&](float degrees) {
    const float a = degrees * toRadians;
    return Vector3(-std::sin(a), 0.0f, std::cos(a));
  };
  for (int32_t i = 0; i < kSegments; ++i) {
    const float a = startAngle + static_cast<float>(i) * step;
    if (!(a < endAngle - 0.001f)) break;
    vertices[count++] = point(a);
  }
  vertices[count++] = point(endAngle);
  const int32_t primitives = mode == 0 ? count - 2 : count - 1;
  if (primitives <= 0) {
    inst->mpEffect = nullptr;
    return;
  }
  inst->AddDrawRange(view->GetHeap(), mode == 0 ? ePrim_TriangleFan : ePrim_LineStrip, 0,
                     static_cast<uint32_t>(primitives), 1);
}

void DrawCurve(RenderView* view, const DebugDrawParams& params, const float coefficients[12]) {
  if (!coefficients) return;
  RenderInst* inst = Begin3D(view, params, 0, Matrix4(), "DrawCurve");
  if (!inst) return;
  constexpr int32_t kPoints = 21;
  Vector3* vertices = DynamicVertices<Vector3>(inst, eFormat_Position, kPoints, DynamicDrawData::eIndex_None);
  if (!vertices) {
    inst->mpEffect = nullptr;
    return;
  }
  auto at = [&](float t) {
    float p[3];
    for (int32_t c = 0; c < 3; ++c) {
      p[c] = ((coefficients[c] * t + coefficients[3 + c]) * t + coefficients[6 + c]) * t + coefficients[9 + c];
    }
    return Vector3(p[0], p[1], p[2]);
  };
  for (int32_t i = 0; i < kPoints - 1; ++i) vertices[i] = at(static_cast<float>(i) * 0.05f);
  vertices[kPoints - 1] = at(1.0f);
  inst->AddDrawRange(view->GetHeap(), ePrim_LineStrip, 0, kPoints - 1, 1);
}

void DrawArrow(RenderView* view, const DebugDrawParams& params, float length) {
  RenderInst* inst = Begin3D(view, params, 0, MatrixScalingUniform(length), "DrawArrow");
  if (!inst) return;
  StaticShape(inst, eVertexArray_Arrow);
  // Kept newest first: the head, then the shaft, so the shaft draws first.
  inst->AddDrawRange(view->GetHeap(), ePrim_TriangleList, 2, 4, 1);
  inst->AddDrawRange(view->GetHeap(), ePrim_LineStrip, 0, 1, 1);
}

void DrawAxis(RenderView* view, const DebugDrawParams& params, float length) {
  RenderInst* inst = Begin3D(view, params, kFeatureVertexColor, MatrixScalingUniform(length), "DrawAxis");
  if (!inst) return;
  StaticShape(inst, eVertexArray_Axis);
  inst->AddDrawRange(view->GetHeap(), ePrim_LineList, 0, 3, 1);
}

namespace {
struct ColoredVertex {
  float mPosition[3];
  uint32_t mColor;  // red in the low byte
};

// Dynamic coloured geometry: `count` primitives of `corners` vertices each.
template <class Fill>
void DrawColored(RenderView* view, const DebugDrawParams& params, const char* operation, int32_t count, int32_t corners,
                 uint8_t type, Fill fill) {
  if (count <= 0) return;
  RenderInst* inst = Begin3D(view, params, kFeatureVertexColor, Matrix4(), operation);
  if (!inst) return;
  ColoredVertex* vertices =
      DynamicVertices<ColoredVertex>(inst, eFormat_PositionColor, count * corners, DynamicDrawData::eIndex_None);
  if (!vertices) {
    inst->mpEffect = nullptr;
    return;
  }
  for (int32_t i = 0; i < count; ++i) fill(i, vertices + i * corners);
  inst->AddDrawRange(view->GetHeap(), type, 0, static_cast<uint32_t>(count), 1);
}
}  // namespace

void DrawLines(RenderView* view, const DebugDrawParams& params, const float* lines, int32_t count) {
  if (!lines) return;
  DrawColored(view, params, "DrawLines", count, 2, ePrim_LineList, [&](int32_t i, ColoredVertex* out) {
    const float* line = lines + i * 14;
    for (int32_t end = 0; end < 2; ++end) {
      std::memcpy(out[end].mPosition, line + end * 3, sizeof out[end].mPosition);
      out[end].mColor = PackColor(line + 6 + end * 4);
    }
  });
}

void DrawTriangles(RenderView* view, const DebugDrawParams& params, const float* triangles, int32_t count) {
  if (!triangles) return;
  DrawColored(view, params, "DrawTriangles", count, 3, ePrim_TriangleList, [&](int32_t i, ColoredVertex* out) {
    const float* triangle = triangles + i * 13;
    const uint32_t color = PackColor(triangle + 9);
    for (int32_t corner = 0; corner < 3; ++corner) {
      std::memcpy(out[corner].mPosition, triangle + corner * 3, sizeof out[corner].mPosition);
      out[corner].mColor = color;
    }
  });
}

}  // namespace DebugDraw
