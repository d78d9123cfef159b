// RenderObject_Text2: building the page's geometry, placing it in a view and
// recording its draws.
#include <algorithm>

#include "core/BoundingBox.h"
#include "core/Matrix4.h"
#include "core/Transform.h"
#include "platform/base/FrameTimer.h"
#include "platform/base/ProgramServices.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderThread.h"
#include "render/scene/RenderView.h"
#include "scene/Agent.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Selectable.h"
#include "text/render/RenderObject_Text2.h"

// Turns the current page into geometry and draws it for each view. Prepare and RenderView both go
// through RebuildWhenStale, which calls RebuildGeometry when needed; that fixes the page, the
// glyph quads and the extents. RenderView then asks ComputePlacement for position, scale and
// camera, using those extents for culling and confining, and GetVisibleGlyphRange for the glyphs
// revealed so far. The rebuild therefore has to come before both.
void RenderObject_Text2::Update(void*) { Prepare(); }

void RenderObject_Text2::RenderFrame(RenderObjectSubmitContext* context) {
  // Hidden text is not prepared, so its changes stay pending in mbDirty until it is shown.
  if (GetRenderFlags() & kRenderFlag_SceneViews) Prepare();
  RenderObjectBase_PerView::RenderFrame(context);
}

void RenderObject_Text2::RebuildWhenStale(RenderFrameUpdateList* updates, bool honourRefresh) {
  // A refresh counts only for builds from an earlier frame: one built in frame 40 is rebuilt for
  // stamp 41 but not for stamp 40. RenderView alone passes honourRefresh as true.
  if (mbDirty || GetPageFromTime() != mCurPage || (honourRefresh && mBuildStamp < GetRefreshStamp()))
    RebuildGeometry(updates);
}

void RenderObject_Text2::Prepare() { RebuildWhenStale(RenderThread::GetFrameUpdateList(), false); }

void RenderObject_Text2::RebuildGeometry(RenderFrameUpdateList* updates) {
  // Cleared before the work starts, so a texture loss reported through mRebuildCallback during the
  // build marks the object again instead of being wiped at the end.
  mbDirty = false;
  mBuildStamp = FrameTimer::Get().GetFrameNumber();
  TextLayout& layout = *mpLayout;
  layout.Update();
  const int32_t pages = static_cast<int32_t>(layout.pages.size());
  // Text without pages still gets geometry when a background is wanted; otherwise there is nothing
  // to build.
  if (pages == 0 && !(mFlags & eTextFlag_Background)) return;
  mpGeometry = std::make_unique<TextGeometry>(layout.totalGlyphs, mMinWidth, mMinHeight, mExtrudeX, mExtrudeY,
                                              mFlags, &mRebuildCallback);
  TextGeometry& geometry = *mpGeometry;
  if (pages == 0) {
    geometry.BeginPage(0);
    geometry.Finish(updates, 0.0f, 0.0f, 0.0f, 0.0f);
  } else {
    // Storing the timed page here is what makes the page test in RebuildWhenStale false again.
    mCurPage = GetPageFromTime();
    const TextPage* page = layout.GetPage(mCurPage);
    TextQuadBuilder* builder = geometry.BeginPage(page ? page->glyphCount : 0);
    float y = 0.0f;
    // y points up and the lines run down from it. Two lines of 30 start at 0 by default, at 30 for
    // the middle (ending at -30) and at 60 for the bottom (ending at 0).
    if (mFlags & eTextFlag_Middle) {
      y = page ? page->height / 2.0f : 0.0f;
    } else if (mFlags & eTextFlag_Bottom) {
      y = page ? page->height : 0.0f;
    }
    float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
    int32_t drawn = 0;
    if (page) {
      for (const TextLine& line : page->lines) {
        maxY = std::max(maxY, y);
        // Stepped down before drawing, so y is the line's lower edge and the reference height is
        // measured up from it. A first line of height 30 and depth 8 has its edge at -30 and its
        // reference at -22.
        y -= line.height;
        minY = std::min(minY, y);
        float x = 0.0f;
        if (mFlags & eTextFlag_Centered) {
          x = -line.width / 2.0f;
        } else if (mFlags & eTextFlag_Right) {
          x = -line.width;
        }
        const float reference = y + line.depth;
        for (const Ptr<IInlineBox>& box : line.boxes) {
          // The count of glyphs already drawn tells the box where it starts within the page, so it
          // is raised only after the call.
          box->Draw(x, reference, line.baseline, drawn, *builder);
          drawn += box->GetGlyphCount();
          minX = std::min(minX, x);
          x += box->GetWidth();
          maxX = std::max(maxX, x);
        }
      }
    }
    geometry.Finish(updates, minX, maxX, minY, maxY);
  }
  // Read back from the geometry, which was made with the minimum sizes and extrusion; the bounds
  // gathered in the loop do not contain them.
  mExtents[0] = geometry.GetMinX();
  mExtents[1] = geometry.GetMinY();
  mExtents[2] = geometry.GetMaxX();
  mExtents[3] = geometry.GetMaxY();
}

void RenderObject_Text2::GetVisibleGlyphRange(int32_t& first, int32_t& last) {
  first = last = 0;
  TextLayout& layout = *mpLayout;
  const TextPage* page = layout.GetPage(mCurPage);
  if (!page) return;
  int32_t n = page->glyphCount;
  const int32_t start = layout.pageGlyphStarts[mCurPage];
  const float f = GetDisplayFraction();
  if (f < 1.0f) {
    const float total = static_cast<float>(layout.totalGlyphs);
    const float s0 = static_cast<float>(start) / total;
    // Needs an entry behind the last page's start, so that the last page has an end as well.
    const float s1 = static_cast<float>(layout.pageGlyphStarts[mCurPage + 1]) / total;
    // Maps the fraction of the whole text onto this page. With 100 glyphs, a page holding 40 to 79
    // and f = 0.6, r is 40 * (0.2 / 0.4) = 20, so glyphs 40 to 59 show; a playback speed of 2
    // shows the full page.
    const float r = static_cast<float>(n) * ((f - s0) / (s1 - s0) * mPlaybackSpeed);
    // A fraction that is not a number (no glyphs anywhere) shows the page whole.
    if (r == r) n = std::max(std::min(n, static_cast<int32_t>(std::clamp(r, -1.0f, static_cast<float>(n)))), 0);
  }
  first = start;
  last = start + n;
}

void RenderObject_Text2::RenderView(::RenderView* view) {
  // Invisible text is skipped early, but a background has its own colour and may still need
  // drawing.
  if (mColor.a * mAlphaMultiply < 0.000001f && !(mFlags & eTextFlag_Background)) return;
  if (!view || !view->GetParams().mbObjectFlag || !ProgramServices::HasGameWindow()) return;
  mpLayout->Update();
  if (mpLayout->pages.empty() &&
      !((mFlags & eTextFlag_Background) && (mMinWidth >= 0.000001f || mMinHeight >= 0.000001f)))
    return;
  RebuildWhenStale(RenderThread::GetFrameUpdateList(), true);
  if (!mpGeometry) return;
  Vector3 position, scale;
  Quaternion rotation;
  Camera* camera = nullptr;
  if (!ComputePlacement(view, position, rotation, scale, camera)) return;
  int32_t first = 0, last = 0;
  GetVisibleGlyphRange(first, last);
  mpGeometry->Render(view, camera, GetRenderLayer(), position, rotation, scale, mBackgroundColor, mAlphaMultiply,
                     mBackgroundAlphaMultiply, mDistanceFieldSmoothness, first, last);
}

// The outputs are meaningful only when this returns true; scale is already written before some of
// the culling exits. World text keeps the view's camera, while screen text gets a new orthographic
// one.
bool RenderObject_Text2::ComputePlacement(::RenderView* view, Vector3& position, Quaternion& rotation,
                                          Vector3& scale, Camera*& camera) {
  Camera* viewCamera = view ? view->GetCamera() : nullptr;
  if (!viewCamera) return false;
  Agent* agent = mpAgent.get();
  Node* node = agent ? agent->GetNode() : nullptr;
  // 1. The anchor, moved to the selection box by the vertical alignment.
  Vector3 anchor = mOffset;
  if (Selectable* selectable = node ? node->GetObjData<Selectable>(Symbol()) : nullptr) {
    // Without a vertical flag the box is ignored and the offset alone counts. For a box from 0 to
    // 1.8 the middle adds 0.9, the top 1.8 and the bottom 0.
    if (mFlags & eTextFlag_Vertical) {
      const BoundingBox& box = selectable->GetBoundingBox();
      anchor.y += (box.mMin.y + box.mMax.y) / 2.0f;
      if (mFlags & eTextFlag_Top) anchor.y += (box.mMax.y - box.mMin.y) / 2.0f;
      if (mFlags & eTextFlag_Bottom) anchor.y -= (box.mMax.y - box.mMin.y) / 2.0f;
    }
  }
  // 2. Into the world.
  Quaternion agentRotation;
  Vector3 world = anchor;
  if (node) {
    const Transform& t = agent->GetWorldTransform();
    agentRotation = t.mRot;
    world = Quaternion::RotateVector(anchor, t.mRot) + t.mTrans;
  }
  // 3. Scale.
  scale = Vector3(mScale * mScaleNonProportional.x, mScale * mScaleNonProportional.y,
                  mScale * mScaleNonProportional.z);
  const float minX = mExtents[0], minY = mExtents[1], maxX = mExtents[2], maxY = mExtents[3];
  // 4. In the world.
  if (mFlags & eTextFlag_World) {
    // Converts layout units to world units: at 100 per unit, text 250 wide becomes 2.5 wide.
    scale = Vector3(scale.x / mPixelsPerWorldUnit, scale.y / mPixelsPerWorldUnit, scale.z / mPixelsPerWorldUnit);
    Transform placed;
    placed.mRot = agentRotation;
    placed.mTrans = world;
    if (!viewCamera->IsBoxVisible(BoundingBox(Vector3(minX, minY, 0.0f), Vector3(maxX, maxY, 0.0f)), placed, scale))
      return false;
    position = world;
    rotation = agentRotation;
    camera = viewCamera;
    return true;
  }
  // 5. On the screen.
  const Vector3 screen = viewCamera->WorldToScreen(world);
  // The screen's y grows downwards and the orthographic view's upwards, so 0.2 becomes 0.8.
  float sx = screen.x, sy = 1.0f - screen.y;
  int32_t vw = 0, vh = 0;
  RenderDevice::GetViewportSize(vw, vh);
  const float aspect = vh > 0 ? static_cast<float>(vw) / static_cast<float>(vh) : 16.0f / 9.0f;
  // 6. Confined.
  if (mFlags & eTextFlag_Confine) {
    const float w = (maxX - minX) * scale.x * 0.001f;
    const float h = (maxY - minY) * scale.y * 0.001f * 0.5f * aspect;
    const float m = 0.025f * aspect;
    // This first pair leaves room for the text to the left of sx; the branches below replace it.
    // For w = 0.4 the range is 0.425 to 0.975 here, 0.025 to 0.575 for left and 0.225 to 0.775 for
    // centred.
    float lo = 0.025f + w, hi = 0.975f;
    if (mFlags & eTextFlag_Left) {
      lo = 0.025f;
      hi = 0.975f - w;
    } else if (mFlags & eTextFlag_Centered) {
      lo = 0.025f + w / 2.0f;
      hi = 0.975f - w / 2.0f;
    }
    // When the text is too wide, lo exceeds hi and hi wins; std::clamp would not allow that order.
    sx = std::min(std::max(sx, lo), hi);
    sy = std::min(std::max(sy, h + m), 1.0f - m - h);
  }
  // 7. The view in reference units.
  const float rw = mReferenceScreenSize.x, rh = mReferenceScreenSize.y;
  const float viewHeight = rh;
  // The height stays at the reference and the width follows the viewport: with 800 by 450, a 16:9
  // view is 800 wide and a 4:3 view 600. A zero reference size takes the form without the
  // division.
  const float viewWidth = rh != 0.0f && rw != 0.0f ? aspect / (rw / rh) * rw : aspect * rh;
  // 8. The orthographic camera.
  const bool depth = (mFlags & eTextFlag_ScreenDepth) != 0;
  Matrix4 projection = MatrixOrthoOffCenter(0.0f, viewWidth, 0.0f, viewHeight, depth ? viewCamera->mNearClip : 0.0f,
                                            depth ? viewCamera->mFarClip : 100.0f);
  if (depth) {
    // Lets z through unchanged, because the position already carries the finished depth computed
    // below.
    projection.m[2][2] = 1.0f;
    projection.m[3][2] = 0.0f;
  }
  // Allocated from the view's heap and not deleted here; without a heap the text is not drawn.
  Camera* ortho = view->GetHeap() ? view->GetHeap()->NewObject<Camera>() : nullptr;
  if (!ortho) return false;
  ortho->ResetWithProjection(projection);
  // 9. The position.
  float z = 0.0f;
  if (depth) {
    scale.z = 1.0f;
    const Matrix4 m = viewCamera->GetViewMatrix() * viewCamera->GetProjectionMatrix();
    const float pz = world.x * m.m[0][2] + world.y * m.m[1][2] + world.z * m.m[2][2] + m.m[3][2];
    const float pw = world.x * m.m[0][3] + world.y * m.m[1][3] + world.z * m.m[2][3] + m.m[3][3];
    // Gives the anchor the depth it has under the view's own camera, so the flat text can be
    // compared with the scene. Only z and w of the product are needed, and a zero w falls back to
    // 0.
    z = pw != 0.0f ? pz / pw : 0.0f;
  }
  // Turns the screen fractions into reference units: 0.5 and 0.8 in an 800 by 450 view give 400
  // and 360.
  position = Vector3(viewWidth * sx, viewHeight * sy, z);
  // 10. Off the view.
  if (maxX * scale.x + position.x < 0.0f || minX * scale.x + position.x >= viewWidth ||
      maxY * scale.y + position.y < 0.0f || minY * scale.y + position.y >= viewHeight)
    return false;
  rotation = Quaternion();
  camera = ortho;
  return true;
}

void RenderObject_Text2::GetExtents(Vector2& min, Vector2& max) {
  // Pending changes are built first, so the extents belong to the current text and page.
  RebuildWhenStale(RenderThread::GetFrameUpdateList(), false);
  float sx = mScaleNonProportional.x * mScale, sy = mScaleNonProportional.y * mScale;
  // Same scaling as ComputePlacement: an extent of 250 at scale 2 is 500 on the screen, or 5 in
  // the world at 100 per unit. The anchor's position is not included.
  if (mFlags & eTextFlag_World) {
    sx /= mPixelsPerWorldUnit;
    sy /= mPixelsPerWorldUnit;
  }
  min = Vector2(mExtents[0] * sx, mExtents[1] * sy);
  max = Vector2(mExtents[2] * sx, mExtents[3] * sy);
}
