/*
 * Turns one laid-out page of text into GPU buffers and records its draws. BeginPage hands out a
 * quad builder, Finish turns what it collected into vertex buffers, draw ranges and an optional
 * panel, and Render may then run repeatedly without touching the vertices. The glyph texture
 * tables and the draw ranges link the two halves: Render counts how many visible glyphs use a
 * range's texture and draws that many of its quads. Finish also registers on each texture it draws
 * from, so that OnTextureDeleted can tell the owner when one goes.
 */
#include "text/render/TextGeometry.h"

#include <algorithm>
#include <cstring>

#include "handles/FunctionBase.h"
#include "render/device/DebugDraw.h"
#include "render/device/DynamicDrawData.h"
#include "render/device/R7EffectTypes.h"
#include "render/device/R7RenderStateBlock.h"
#include "render/device/R7Texture.h"
#include "render/device/R7VertexArray.h"
#include "render/device/R7VertexBuffer.h"
#include "render/device/RenderDevice.h"
#include "render/device/StaticRenderResources.h"
#include "render/scene/BlendMode.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderInst.h"
#include "render/scene/RenderParameterBlocks.h"
#include "render/scene/RenderPass.h"
#include "render/scene/RenderView.h"
#include "render/scene/TextRenderInst.h"
#include "scene/Camera.h"

namespace {

constexpr uint8_t kTextGeometryTriangleList = 4;
constexpr int32_t kTextGeometryAlphaBlend = 1;
constexpr uint32_t kTextGeometryTextureFeature = 0x400;

using TextureDeletedCallback = MethodOptimizedImpl<TextGeometry, void (*)(R7Texture*)>;

// Everything the render instances of one Render call share.
struct TextGeometryDraw : TextRenderInstSetup {
  // Camera and world matrix are filled once in Render, before the first instance is recorded, and
  // then reused for the panel and every glyph piece.
  RenderCameraParams mCamera;
  Matrix4 mWorld;
};

// A picture batch without a texture draws with the white one.
RenderInst* RecordTextInst(const TextGeometryDraw& draw, R7Effect* effect, int32_t order, R7VertexArray* array,
                           const Color& color, float smoothness, R7Texture* texture) {
  return RecordTextRenderInst(draw, effect, order, array, draw.mCamera, draw.mWorld, color, smoothness,
                              texture ? texture : StaticRenderResources::GetStaticWhiteTexture());
}

}  // namespace

// The vertex count starts as an estimate of four per glyph; Finish replaces it with the builder's
// own count.
TextGeometry::TextGeometry(int32_t glyphTotal, float minWidth, float minHeight, float extrudeX, float extrudeY,
                           uint32_t flags, IDeletedCallback* deletedCallback)
    : mGlyphTotal(glyphTotal),
      mVertexCount(glyphTotal * 4),
      mMinWidth(minWidth),
      mMinHeight(minHeight),
      mExtrudeX(extrudeX),
      mExtrudeY(extrudeY),
      mFlags(flags),
      mpDeletedCallback(deletedCallback) {}

// The builder is still alive here if Finish never ran, so it is deleted too. mTextures is the
// record of where callbacks were registered, so they are removed before it is cleared; otherwise a
// texture destroyed later would call into a dead geometry.
TextGeometry::~TextGeometry() {
  for (GlyphBuffer& buffer : mGlyphBuffers) {
    R7RenderResource::Destroy(buffer.mpVertexArray);
    R7RenderResource::Destroy(buffer.mpVertexBuffer);
  }
  mGlyphBuffers.clear();
  R7RenderResource::Destroy(mpPanelVertexArray);
  R7RenderResource::Destroy(mpPanelVertexBuffer);
  delete mpBuilder;
  mpBuilder = nullptr;
  for (R7Texture* texture : mTextures) texture->GetDestroyCallbacks().RemoveCallbacksForTarget(this);
  mTextures.clear();
  mMainGlyphTextures.ClearElements();
  mShadowGlyphTextures.ClearElements();
  mMainRanges.ClearElements();
  mShadowRanges.ClearElements();
  mFonts.clear();
}

R7VertexArray* TextGeometry::GetGlyphVertexArray(int32_t i) const {
  return i >= 0 && i < GetGlyphBufferCount() ? mGlyphBuffers[static_cast<size_t>(i)].mpVertexArray : nullptr;
}

// While a builder is open, further calls return it and ignore glyphCount. A negative count is
// treated as zero. Both tables get one null entry per glyph before the builder receives them, so
// they can be indexed by glyph from the start.
TextQuadBuilder* TextGeometry::BeginPage(int32_t glyphCount) {
  if (mpBuilder) return mpBuilder;
  const int32_t n = std::max(glyphCount, 0);
  mMainGlyphTextures.ClearElements();
  mShadowGlyphTextures.ClearElements();
  mMainGlyphTextures.Reserve(n);
  mShadowGlyphTextures.Reserve(n);
  for (int32_t i = 0; i < n; ++i) {
    mMainGlyphTextures.Add(nullptr);
    mShadowGlyphTextures.Add(nullptr);
  }
  mpBuilder = new TextQuadBuilder(mMainGlyphTextures, mShadowGlyphTextures);
  return mpBuilder;
}

void TextGeometry::Finish(RenderFrameUpdateList* updates, float minX, float maxX, float minY, float maxY) {
  using namespace StaticRenderResources;
  // Without a preceding BeginPage there is no builder and the page counts as empty, but the
  // extents, panel and arrays below are still set up.
  mVertexCount = mpBuilder ? mpBuilder->CountVertices() : 0;
  if (mVertexCount != 0) {
    // The quads are written once into one block; a page longer than the
    // quad index list covers is handed to several buffers.
    mCpuVertices.assign(static_cast<size_t>(mVertexCount), TextVertex{});
    mVerticesWritten = mpBuilder->WriteVertices(mCpuVertices.data(), mMainRanges, mShadowRanges);
    mpBuilder->CollectFonts(mFonts);
    const int32_t perBuffer = kQuadsPerBuffer * 4;
    // Rounds up. With 65,536 vertices per buffer, a page of 70,000 vertices needs two: the first
    // is full and the second holds the remaining 4,464.
    const size_t buffers = static_cast<size_t>((mVertexCount + perBuffer - 1) / perBuffer);
    mGlyphBuffers.resize(buffers);
    for (size_t b = 0; b < buffers; ++b) {
      GlyphBuffer& buffer = mGlyphBuffers[b];
      const int32_t first = static_cast<int32_t>(b) * perBuffer;
      buffer.mVertexCount = std::min(perBuffer, mVertexCount - first);
      if (!buffer.mpVertexBuffer) {
        buffer.mpVertexBuffer = new R7VertexBuffer;
        buffer.mpVertexBuffer->SetMemoryCategory(R7RenderResource::eMemory_TextMesh);
      }
      void* data = DynamicDrawData::QueueVertexFill(buffer.mpVertexBuffer, updates, kGlyphVertexFormat,
                                                    buffer.mVertexCount);
      if (data) {
        std::memcpy(data, mCpuVertices.data() + first, sizeof(TextVertex) * static_cast<size_t>(buffer.mVertexCount));
      } else {
        // With no memory to fill, the buffer still gets its vertex format, and the vertices stay
        // readable in mCpuVertices when there is no update list.
        DynamicDrawData::SetupVertexFormat(buffer.mpVertexBuffer, kGlyphVertexFormat);
      }
    }
    // The tests and tools read the vertices of a build without a frame.
    if (updates) std::vector<TextVertex>().swap(mCpuVertices);
  }
  delete mpBuilder;
  mpBuilder = nullptr;

  // The text's own extents must be stored before BuildPanel, which starts from them and overwrites
  // them with the panel's.
  mExtents[0] = minX;
  mExtents[1] = minY;
  mExtents[2] = maxX;
  mExtents[3] = maxY;
  if (mFlags & eTextFlag_Background) BuildPanel(updates);

  for (GlyphBuffer& buffer : mGlyphBuffers) {
    if (!buffer.mpVertexArray) buffer.mpVertexArray = new R7VertexArray;
    buffer.mpVertexArray->ClearStreams(buffer.mpVertexBuffer);
    buffer.mpVertexArray->SetIndexBuffer(GetIndexBuffer(eIndexBuffer_Quads));
  }
  if (!mpPanelVertexArray) mpPanelVertexArray = new R7VertexArray;
  if (mpPanelVertexBuffer) mpPanelVertexArray->ClearStreams(mpPanelVertexBuffer);
  mpPanelVertexArray->SetIndexBuffer(GetIndexBuffer(eIndexBuffer_TextBackground));

  // The set merges repeats, so a texture used by several ranges or by both layers gets one
  // callback.
  for (const TextDrawRange& range : mMainRanges) mTextures.insert(range.texture);
  for (const TextDrawRange& range : mShadowRanges) mTextures.insert(range.texture);
  mTextures.erase(nullptr);  // pictures without a texture draw with the white one, which stays
  for (R7Texture* texture : mTextures)
    texture->GetDestroyCallbacks().AddCallback(new TextureDeletedCallback(this, &TextGeometry::OnTextureDeleted));
}

// Grows the text box to the minimum size, then adds the extrusion around it. Left is tested before
// centred and top before bottom, so the earlier one wins if both bits are set; with neither bit,
// the box grows as right-aligned or as vertically centred.
void TextGeometry::BuildPanel(RenderFrameUpdateList* updates) {
  float l = mExtents[0], b = mExtents[1], r = mExtents[2], t = mExtents[3];
  if (mMinWidth > r - l) {
    if (mFlags & eTextFlag_Left) {
      r = mMinWidth;
    } else if (mFlags & eTextFlag_Centered) {
      // Centred text is widened around x = 0, not around its own middle: with a minimum of 100, a
      // box from -20 to 20 becomes -50 to 50.
      l = -mMinWidth / 2.0f;
      r = mMinWidth / 2.0f;
    } else {
      l = r - mMinWidth;
    }
  }
  if (mMinHeight > t - b) {
    if (mFlags & eTextFlag_Top) {
      b = t - mMinHeight;
    } else if (mFlags & eTextFlag_Bottom) {
      t = mMinHeight;
    } else {
      // The shortfall is split evenly: a box from 0 to 30 with a minimum height of 50 gives e = 10
      // and becomes -10 to 40.
      const float e = (mMinHeight - (t - b)) / 2.0f;
      b -= e;
      t += e;
    }
  }
  // Eight outer points and the four corners of the inner box. The centre takes 2 triangles, the
  // four side strips 8 and the four cut corners 4, which adds up to kPanelTriangles. The shared
  // background index list refers to these points by position, so their order must not change.
  const float ex = mExtrudeX, ey = mExtrudeY;
  // (L - ex, T), (L - ex, B), (L, T + ey), (L, T), (L, B), (L, B - ey), then the same on the right.
  const float shape[kPanelVertices * 2] = {l - ex, t, l - ex, b, l, t + ey, l, t, l, b, l, b - ey,
                                           r,      t + ey, r, t, r, b, r, b - ey, r + ex, t, r + ex, b};
  std::memcpy(mPanelVertices, shape, sizeof shape);
  mbPanel = true;
  if (!mpPanelVertexBuffer) {
    mpPanelVertexBuffer = new R7VertexBuffer;
    mpPanelVertexBuffer->SetMemoryCategory(R7RenderResource::eMemory_TextMesh);
  }
  if (void* data = DynamicDrawData::QueueVertexFill(mpPanelVertexBuffer, updates, kPanelVertexFormat, kPanelVertices)) {
    std::memcpy(data, mPanelVertices, sizeof mPanelVertices);
  } else {
    DynamicDrawData::SetupVertexFormat(mpPanelVertexBuffer, kPanelVertexFormat);
  }
  // From here the extent getters report the panel with its extrusion, not the bare text.
  mExtents[0] = l - ex;
  mExtents[1] = b - ey;
  mExtents[2] = r + ex;
  mExtents[3] = t + ey;
}

void TextGeometry::Render(RenderView* view, Camera* camera, int32_t renderLayer, const Vector3& position,
                          const Quaternion& rotation, const Vector3& scale, const Color& backgroundColor,
                          float alphaMultiply, float backgroundAlphaMultiply, float distanceFieldSmoothness,
                          int32_t firstGlyph, int32_t lastGlyph) {
  RenderPass* pass = view ? view->GetPass(kDrawListKind) : nullptr;
  if (!pass || !camera) return;
  TextGeometryDraw draw;
  draw.mpPass = pass;
  draw.mpHeap = view->GetHeap();
  draw.mLayer = renderLayer;
  draw.mState.SetBlendMode(kTextGeometryAlphaBlend);
  draw.mState.SetField(R7RenderStateBlock::eZFunc, 3);
  draw.mState.SetField(R7RenderStateBlock::eCullMode, 0);
  draw.mState.SetField(R7RenderStateBlock::eZWriteEnable, 0);
  draw.mState.SetField(R7RenderStateBlock::eColorWriteEnable, 7);
  const uint32_t variance = BlendModeToAlphaFlags(kTextGeometryAlphaBlend);
  R7Effect* texture = DebugDraw::GetEffect(eEffect_SceneSimple_Texture, kTextGeometryTextureFeature, variance,
                                           kTextGeometryAlphaBlend);
  R7Effect* alphaOnly = DebugDraw::GetEffect(eEffect_SceneSimple_Texture_AlphaOnly, kTextGeometryTextureFeature,
                                             variance, kTextGeometryAlphaBlend);
  R7Effect* distanceField =
      DebugDraw::GetEffect(eEffect_SceneText, kTextGeometryTextureFeature, variance, kTextGeometryAlphaBlend);
  R7Effect* simple = DebugDraw::GetEffect(eEffect_SceneSimple, 0, variance, kTextGeometryAlphaBlend);
  // All four effects are required before anything is recorded, so a missing one leaves out the
  // whole page rather than part of it.
  if (!texture || !alphaOnly || !distanceField || !simple) return;

  for (GlyphBuffer& buffer : mGlyphBuffers) {
    R7RenderResource::MarkUsed(buffer.mpVertexArray);
    R7RenderResource::MarkUsed(buffer.mpVertexBuffer);
  }
  R7RenderResource::MarkUsed(mpPanelVertexArray);
  R7RenderResource::MarkUsed(mpPanelVertexBuffer);

  // Only the panel colour needs converting; the glyph tint below is white, which is the same in
  // both spaces.
  Color background = backgroundColor;
  if (RenderDevice::GetRenderPrefs().mbGammaCorrect) background.GammaToLinear();

  draw.mCamera.Fill(*camera);
  draw.mCamera.mViewport = pass->GetViewport();
  draw.mCamera.mTargetWidth = pass->GetTargetWidth();
  draw.mCamera.mTargetHeight = pass->GetTargetHeight();
  draw.mWorld = MatrixScaleRotationTranslation(scale, rotation, position);

  // Rises with each draw, giving the panel the lowest number, then the shadow pieces, then the
  // main ones.
  int32_t order = 0;
  if ((mFlags & eTextFlag_Background) && mbPanel) {
    Color panel = background;
    panel.a *= backgroundAlphaMultiply;
    if (RenderInst* inst = RecordTextInst(draw, simple, order++, mpPanelVertexArray, panel, 0.0f, nullptr)) {
      inst->SetDrawCounts(0, kPanelVertices - 1);
      inst->AddDrawRange(draw.mpHeap, kTextGeometryTriangleList, 0, kPanelTriangles, 1);
    }
  }
  // Checked after the panel, so a page without glyphs can still show its background.
  if (mVerticesWritten <= 0) return;

  const int32_t n = lastGlyph - firstGlyph;
  const Color tint(1.0f, 1.0f, 1.0f, alphaMultiply);
  // Shared by both passes below and counted in indices over the whole page, six to a quad.
  int32_t indexStart = 0;
  // Draws one layer. If the glyphs use textures A, B, A, B and three are visible, range A draws
  // two quads and range B one. This relies on the quads within a range lying in glyph order. With
  // n zero or negative nothing is counted and nothing is drawn.
  const auto pass_ = [&](const TextDrawRangeList& ranges, const TextGlyphTextureTable& glyphTextures,
                         R7Effect* bitmapEffect) {
    const int32_t visible = std::min(n, glyphTextures.GetSize());
    for (const TextDrawRange& range : ranges) {
      int32_t j = 0;
      for (int32_t i = 0; i < visible; ++i)
        if (glyphTextures[i] == range.texture) ++j;
      R7Effect* effect = range.distanceField ? distanceField : bitmapEffect;
      // The range's first j quads, cut where a buffer ends.
      int32_t quad = indexStart / 6;
      // The range's own length caps the count, so a draw cannot run into the next range's quads.
      const int32_t end = quad + std::min(j, range.indexCount / 6);
      while (quad < end) {
        const int32_t b = quad / kQuadsPerBuffer;
        if (b >= GetGlyphBufferCount()) break;
        const int32_t bufferEnd = (b + 1) * kQuadsPerBuffer;
        // A run from quad 16,380 to 16,390 becomes two draws: 4 quads from index 98,280 of buffer
        // 0, then 6 quads from index 0 of buffer 1.
        const int32_t quads = std::min(end, bufferEnd) - quad;
        const GlyphBuffer& buffer = mGlyphBuffers[static_cast<size_t>(b)];
        RenderInst* inst =
            RecordTextInst(draw, effect, order++, buffer.mpVertexArray, tint, distanceFieldSmoothness, range.texture);
        if (!inst) return;
        inst->SetDrawCounts(0, static_cast<uint32_t>(buffer.mVertexCount - 1));
        // The start index is relative to the buffer, because every buffer uses the same quad index
        // list from its beginning.
        inst->AddDrawRange(draw.mpHeap, kTextGeometryTriangleList,
                           static_cast<uint32_t>((quad - b * kQuadsPerBuffer) * 6), static_cast<uint32_t>(2 * quads),
                           1);
        quad += quads;
      }
      // Advances by the full range even when only part was drawn, since the next range starts
      // after all of this one's quads.
      indexStart += range.indexCount;
    }
  };
  // The shadow quads come first in the buffers, so this pass must run first to move indexStart to
  // where the main quads begin. Bitmap glyphs take only alpha from the texture here;
  // distance-field ranges use the same effect in both layers.
  if (mShadowRanges.GetSize() > 0) pass_(mShadowRanges, mShadowGlyphTextures, alphaOnly);
  pass_(mMainRanges, mMainGlyphTextures, texture);
}

// The owner is told first, and OnDeleted must not delete this geometry, because its members are
// used afterwards. Erasing the texture from the set keeps the destructor from reaching for it once
// it is gone.
void TextGeometry::OnTextureDeleted(R7Texture* texture) {
  if (mpDeletedCallback) mpDeletedCallback->OnDeleted();
  if (texture) texture->GetDestroyCallbacks().RemoveCallback(TextureDeletedCallback(this, &TextGeometry::OnTextureDeleted));
  mTextures.erase(texture);
}
