// RenderObject_Text: placing the text on the screen and recording its draws.
#include <algorithm>

#include "platform/base/ProgramServices.h"
#include "render/device/DebugDraw.h"
#include "render/device/R7EffectTypes.h"
#include "render/device/R7RenderStateBlock.h"
#include "render/device/R7VertexArray.h"
#include "render/device/R7VertexBuffer.h"
#include "render/device/RenderDevice.h"
#include "render/device/StaticRenderResources.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderInst.h"
#include "render/scene/RenderObjectHooks.h"
#include "render/scene/RenderObject_Text.h"
#include "render/scene/RenderParameterBlocks.h"
#include "render/scene/RenderView.h"
#include "render/scene/TextRenderInst.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Selectable.h"

namespace {

// Records one text's draws for a frame, view by view. For each view it refreshes the shared
// geometry when stale, turns the agent's world position into a fraction of the screen, and scales
// that fraction onto an orthographic screen in reference units. It then records the panel, the
// shadow and the glyphs in that order. Position and scale travel in each instance's world matrix,
// so a moving agent needs no new vertices. The text must be brought up to date first, because the
// culling bounds, index ends and chunks used later all come from the last build.
constexpr int32_t kTextPassKind = 4;
constexpr uint8_t kTriangleList = 4;
constexpr int32_t kAlphaBlend = 1;

R7RenderStateBlock MakeTextState() {
  R7RenderStateBlock state;
  state.SetBlendMode(kAlphaBlend);
  state.SetField(R7RenderStateBlock::eZFunc, 3);               // less or equal
  state.SetField(R7RenderStateBlock::eCullMode, 0);
  state.SetField(R7RenderStateBlock::eZWriteEnable, 0);
  state.SetField(R7RenderStateBlock::eColorWriteEnable, 7);    // colour without alpha
  state.SetField(R7RenderStateBlock::eZEnable, 1);
  return state;
}

// What every instance of one view shares.
struct TextDrawSetup : TextRenderInstSetup {
  RenderCameraParams mCamera;                  // the screen as its own camera
  Vector3 mScale;
  Vector3 mPosition;
};

// One instance at `position` (the world matrix scales and moves the quads).
RenderInst* RecordInst(const TextDrawSetup& setup, R7Effect* effect, int32_t order, R7VertexArray* array,
                       const Vector3& position, const Color& color, R7Texture* texture) {
  return RecordTextRenderInst(setup, effect, order, array, setup.mCamera,
                              MatrixScalingTranslation(setup.mScale, position), color, 0.0f, texture);
}

// Works on a copy, so the stored property colour stays as set and is not converted again on the
// next draw.
Color ToDrawSpace(const Color& color) {
  Color out = color;
  if (RenderDevice::GetRenderPrefs().mbGammaCorrect) out.GammaToLinear();
  return out;
}

}  // namespace

void RenderObject_Text::RenderFrame(RenderObjectSubmitContext* context) {
  if (!HasLoadedFont()) return;
  // The shadow's alpha is multiplied by the text's, so both vanish together. The panel's alpha
  // depends on neither, so an enabled panel keeps an invisible text going. Each early return here
  // also leaves the dirty marks uncleared.
  if (mAlphaMultiply * mColor.a < 0.000001f && !(mFlags & eFlag_Background)) return;
  if (!ProgramServices::HasGameWindow()) return;
  RenderFrameUpdateList* updates = context && context->mpFrame ? context->mpFrame->GetUpdateList() : nullptr;
  for (const ViewBlock* block = GetViewBlocks(); block; block = block->mpNext) {
    // Just the head block may be partly filled; the blocks behind it are read to their full size.
    const int32_t used = block == GetViewBlocks() ? GetViewSlotCount() : kViewsPerBlock;
    for (int32_t i = 0; i < used; ++i) RenderToView(block->mpViews[i], updates);
  }
  ClearAllDirty();
}

void RenderObject_Text::RenderToView(RenderView* view, RenderFrameUpdateList* updates) {
  using namespace StaticRenderResources;
  RenderPass* pass = view ? view->GetPass(kTextPassKind) : nullptr;
  Camera* camera = view ? view->GetCamera() : nullptr;
  Font* font = mhFont.Get();
  if (!pass || !camera || !font) return;

  // 2. The text and its geometry.
  const String text = GetDisplayText();
  const int32_t page = GetPageFromProgress(text);
  // The vertices hold one page, so a page turn rebuilds them even when the layout is clean. A
  // build from frame 10 is also stale once the refresh stamp reaches 12.
  if (mbLayoutDirty || page != mCurPage || mBuildFrame < GetRefreshStamp()) BuildGeometry(updates, text);
  // 3. Nothing to show.
  if (text.empty() && (!(mFlags & eFlag_Background) || (mTextMinWidth < 0.000001f && mTextMinHeight < 0.000001f)))
    return;

  // 4. The anchor: the offset, moved to the selection box's edges by the alignment.
  Vector3 offset = mOffset;
  Agent* agent = mpAgent.get();
  Node* node = agent ? agent->GetNode() : nullptr;
  if (Selectable* selectable = node ? node->GetObjData<Selectable>() : nullptr) {
    const BoundingBox& box = selectable->GetBoundingBox();
    const Vector3 centre = (box.mMin + box.mMax) * 0.5f;
    const Vector3 half = (box.mMax - box.mMin) * 0.5f;
    // With a box from y = 0 to 2, centre and half are both 1: top alignment adds 2, middle 1,
    // bottom 0. Without a vertical flag the height of the box is ignored.
    if (mFlags & eFlag_Vertical) {
      offset.y += centre.y;
      if (mFlags & eFlag_Top) offset.y += half.y;
      if (mFlags & eFlag_Bottom) offset.y -= half.y;
    }
    if (mFlags & eFlag_Confine) {
      offset.x += centre.x;
      offset.z += centre.z;
      if (mFlags & eFlag_Left) offset.x -= half.x;
      if (mFlags & eFlag_Right) offset.x += half.x;
    }
  }
  // 5. Its place on the screen.
  Vector3 anchor = offset;
  // The offset turns with the agent but is not scaled by it. Without a node it is used as a world
  // position.
  if (node) anchor = agent->GetWorldPosition() + Quaternion::RotateVector(offset, agent->GetWorldRotation());
  const Vector3 screen = camera->WorldToScreen(anchor);
  // The flip matches the layout's upward y: 0.25 becomes 0.75.
  float sx = screen.x, sy = 1.0f - screen.y;
  // 6. Confined to the screen.
  if (mFlags & eFlag_Confine) {
    // LineWidth and HeightOfChars read mChars, which may still hold another measured text, so this
    // text is decoded first.
    Decode(text);
    const float w = LineWidth(0) * 0.001f;
    const float h = HeightOfChars() * 0.001f * 0.5f;
    // The alignment decides which point of the line sx marks: left edge, centre or right edge.
    // With w = 0.4 the ranges are 0.025 to 0.575, 0.225 to 0.775, and 0.425 to 0.975. The inner
    // max keeps the bounds in order for std::clamp, which is undefined otherwise: w = 1.2 would
    // give a left upper bound of -0.225.
    if (mFlags & eFlag_Left) {
      sx = std::clamp(sx, 0.025f, std::max(0.025f, 0.975f - w));
    } else if (mFlags & eFlag_Centered) {
      sx = std::clamp(sx, w * 0.5f + 0.025f, std::max(w * 0.5f + 0.025f, 0.975f - w * 0.5f));
    } else {
      sx = std::clamp(sx, w + 0.025f, std::max(w + 0.025f, 0.975f));
    }
    sy = std::max(sy, h + 0.025f);
    // Applied last, so the upper limit wins when the text is too tall for both.
    sy = std::min(sy, 0.975f - h);
  }
  // 7. The orthographic screen of the reference size, widened to the viewport's aspect.
  int32_t vw = 0, vh = 0;
  RenderDevice::GetViewportSize(vw, vh);
  const float rx = mReferenceScreenSize.x, ry = mReferenceScreenSize.y;
  const float viewAspect = vh > 0 ? static_cast<float>(vw) / static_cast<float>(vh) : 16.0f / 9.0f;
  const float refAspect = ry != 0.0f ? rx / ry : 1.0f;
  // The height stays fixed and the width follows the viewport: a reference of 800 x 450 on a 4:3
  // viewport gives 600 x 450.
  const float screenW = refAspect != 0.0f ? viewAspect / refAspect * rx : rx;
  const float screenH = ry;
  TextDrawSetup setup;
  setup.mpPass = pass;
  setup.mpHeap = view->GetHeap();
  setup.mLayer = GetRenderLayer();
  // The screen is its own camera: no view transform, the text's orthographic projection.
  RenderCameraParams& cameraParams = setup.mCamera;
  Matrix4& projection = cameraParams.mProjectionMatrix;
  float z = 0.0f;
  if (mbWorldSpaceZ) {
    projection = MatrixOrthoOffCenter(0.0f, screenW, 0.0f, screenH, camera->mNearClip, camera->mFarClip);
    // These two entries make the projection pass z through unchanged, so the anchor's depth under
    // the real camera, computed below, is what the depth test compares with the scene.
    projection.m[2][2] = 1.0f;
    projection.m[3][2] = 0.0f;
    const Matrix4 m = camera->GetViewMatrix() * camera->GetProjectionMatrix();
    const float pz = anchor.x * m.m[0][2] + anchor.y * m.m[1][2] + anchor.z * m.m[2][2] + m.m[3][2];
    const float pw = anchor.x * m.m[0][3] + anchor.y * m.m[1][3] + anchor.z * m.m[2][3] + m.m[3][3];
    z = pw != 0.0f ? pz / pw : 0.0f;
  } else {
    projection = MatrixOrthoOffCenter(0.0f, screenW, 0.0f, screenH, 0.0f, 100.0f);
  }
  cameraParams.mViewport = pass->GetViewport();
  cameraParams.mTargetWidth = pass->GetTargetWidth();
  cameraParams.mTargetHeight = pass->GetTargetHeight();
  cameraParams.mAspect = cameraParams.mViewport.mHeight > 0 ? static_cast<float>(cameraParams.mViewport.mWidth) /
                                                                  static_cast<float>(cameraParams.mViewport.mHeight)
                                                            : 16.0f / 9.0f;
  setup.mPosition = Vector3(screenW * sx, screenH * sy, z);
  // 8. Scale.
  const float s = mScale * font->mFontScale;
  // With world-space depth, z is already a projected depth, so the text's scale must not stretch
  // it.
  setup.mScale = Vector3(s * mNonProportionalScale.x, s * mNonProportionalScale.y,
                         mbWorldSpaceZ ? 1.0f : s * mNonProportionalScale.z);
  // 9. Off the screen: nothing.
  const bool shadow = (mFlags & eFlag_Shadow) != 0;
  const float push = shadow ? mShadowHeight : 0.0f;
  const Vector3& p = setup.mPosition;
  // The shadow falls right and down, so only the left and top tests allow for it. A text ending at
  // x = -1 with a shadow height of 2 still has its shadow showing at 1.
  if (p.x + mBoundsMax.x * setup.mScale.x + push < 0.0f || p.x + mBoundsMin.x * setup.mScale.x >= screenW ||
      p.y + mBoundsMax.y * setup.mScale.y < 0.0f || p.y + mBoundsMin.y * setup.mScale.y - push >= screenH)
    return;

  // 10. Effects and states.
  const uint32_t variance = BlendModeToAlphaFlags(kAlphaBlend);
  R7Effect* glyphEffect = DebugDraw::GetEffect(eEffect_SceneSimple_Texture, 0, variance, kAlphaBlend);
  R7Effect* panelEffect = DebugDraw::GetEffect(eEffect_SceneSimple, 0, variance, kAlphaBlend);
  if (!glyphEffect || !panelEffect) return;
  setup.mState = MakeTextState();
  for (GlyphChunk& chunk : mGlyphChunks) {
    R7RenderResource::MarkUsed(chunk.mpVertexArray);
    R7RenderResource::MarkUsed(chunk.mpVertexBuffer);
  }
  R7RenderResource::MarkUsed(mpBackgroundVertexArray);
  R7RenderResource::MarkUsed(mpBackgroundVertexBuffer);
  R7RenderResource::MarkUsed(font);

  // 11. Colours.
  const Color color = ToDrawSpace(mColor);
  const Color shadowColor = ToDrawSpace(mShadowColor);
  const Color backgroundColor = ToDrawSpace(mBackgroundColor);

  // 13. The panel.
  if ((mFlags & eFlag_Background) && mpBackgroundVertexArray) {
    Color panel = backgroundColor;
    // mAlphaMultiply does not fade the panel; it has its own multiplier.
    panel.a *= mBackgroundAlphaMultiply;
    if (RenderInst* inst = RecordInst(setup, panelEffect, 0, mpBackgroundVertexArray, setup.mPosition, panel,
                                      GetStaticWhiteTexture())) {
      inst->SetDrawCounts(0, kBackgroundVertices - 1);
      inst->AddDrawRange(setup.mpHeap, kTriangleList, 0, kBackgroundTriangles, 1);
    }
  }
  if (text.empty()) return;

  // 14. The glyphs: the shadow first, then the text, each page by page in
  // runs the shared quad index list can index.
  int32_t order = 1;
  // The order count runs on through both passes, above the panel's 0, which keeps the shadow
  // beneath the text.
  for (int32_t run = shadow ? 0 : 1; run < 2; ++run) {
    Color tint = color;
    Vector3 position = setup.mPosition;
    if (run == 0) {
      tint = shadowColor;
      // A text alpha of 0.5 and a shadow alpha of 0.8 give 0.4, before mAlphaMultiply.
      tint.a = color.a * shadowColor.a;
      // The shift is in reference screen units and is not affected by the text's scale.
      position.x += mShadowHeight;
      position.y -= mShadowHeight;
    }
    tint.a *= mAlphaMultiply;
    int32_t previousEnd = 0;
    for (size_t k = 0; k < mTexturePageIndexEnd.size(); ++k) {
      const int32_t end = mTexturePageIndexEnd[k];
      // The ends are cumulative, with six indices to a quad. Ends of 12, 12 and 30 give quads 0
      // and 1 to the first page, none to the second, and quads 2 to 4 to the third.
      const int32_t firstQuad = previousEnd / 6;
      const bool hasQuads = end > previousEnd;
      previousEnd = std::max(previousEnd, end);
      if (!hasQuads) continue;
      // Drawing only the leading quads of each run lets the reveal advance within a page without a
      // rebuild.
      const int32_t visible = GetVisibleGlyphCount(text, static_cast<int32_t>(k));
      R7Texture* texture = font->GetTexture(static_cast<int32_t>(k));
      R7RenderResource::MarkUsed(texture);
      for (int32_t q = firstQuad; q < firstQuad + visible;) {
        const size_t chunkIndex = static_cast<size_t>(q / kQuadsPerChunk);
        if (chunkIndex >= mGlyphChunks.size() || !mGlyphChunks[chunkIndex].mpVertexArray) break;
        const int32_t chunkFirst = static_cast<int32_t>(chunkIndex) * kQuadsPerChunk;
        // A run is cut at chunk borders. From quad 16000 with 1000 visible, the first draw takes
        // 384 quads up to 16384 and the next takes 616 from the second chunk.
        const int32_t quads = std::min(firstQuad + visible, chunkFirst + kQuadsPerChunk) - q;
        // The last chunk may be short: of 20000 quads the second chunk holds 3616, or 14464
        // vertices.
        const int32_t chunkVertices = 4 * std::min(kQuadsPerChunk, mTextVertexCount / 4 - chunkFirst);
        RenderInst* inst = RecordInst(setup, glyphEffect, order++, mGlyphChunks[chunkIndex].mpVertexArray,
                                      position, tint, texture);
        if (!inst) return;
        inst->SetDrawCounts(0, static_cast<uint32_t>(chunkVertices - 1));
        // The start index counts from the chunk's own first quad, since each chunk has its own
        // vertex array.
        inst->AddDrawRange(setup.mpHeap, kTriangleList, static_cast<uint32_t>((q - chunkFirst) * 6),
                           static_cast<uint32_t>(quads * 2), 1);
        q += quads;
      }
    }
  }
}
