// DebugDraw: immediate drawing into the frame being built, without render
// objects: screen-space textured quads (the mouse cursors, full-screen
// textures, sprites), text in the default font, and 3D shapes for
// inspection (boxes, spheres, arcs, curves, arrows, axes, lines, triangles).
//
// Each call picks an effect of type "SceneSimple" or "SceneSimple_Texture",
// makes one render instance in a pass of a view, fills its parameter table
// and points it at the static geometry or at vertices written for this frame.
// A missing effect, pass or default font, or a count of 0 or less, records
// nothing and reports nothing.
//
// Threads: the main thread, while a frame is being built. Instances, tables
// and dynamic vertices live in the frame and are read by the render thread
// when it draws the frame.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "core/Color.h"
#include "core/Matrix4.h"
#include "core/String.h"
#include "core/Vector.h"
#include "render/device/R7RenderStateBlock.h"

class R7Effect;
class R7Texture;
class RenderPass;
class RenderView;

// A 3D draw's settings.
struct DebugDrawParams {
  const char* mpName = "Object";
  uint64_t mSortKey = ~0ull;                       // after everything with a smaller key
  int32_t mPassKind = 4;                           // the view's pass that receives the draw
  uint32_t mFeatures = 0;                          // R7EffectFeatures
  Color mColor{1.0f, 1.0f, 1.0f, 1.0f};
  R7RenderStateBlock mRenderState;                 // blend mode 1, no culling
  float mClipPlane[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // a non-zero fourth component clips
  Matrix4 mTransform;                              // object to world
  int32_t mBlendMode = 1;

  DebugDrawParams();
  void SetBlendMode(int32_t blendMode);
  uint32_t GetVariance() const;                    // alpha flags of the blend mode, + 0x1000 when clipping
  R7Effect* GetEffect(int32_t effectType, uint32_t extraFeatures) const;
};

// A screen-space draw's settings.
struct DebugDrawParams2D {
  const char* mpName = "Object";
  uint64_t mSortKey = ~0ull;
  int32_t mPassKind = 4;
  uint32_t mFeatures = 0;
  Color mColor{1.0f, 1.0f, 1.0f, 1.0f};
  R7Texture* mpTexture = nullptr;
  R7RenderStateBlock mRenderState;                 // blend mode 1, no culling
  int32_t mTargetWidth = 0;                        // pixels; the caller fills both
  int32_t mTargetHeight = 0;
  int32_t mBlendMode = 1;

  DebugDrawParams2D();
  void SetBlendMode(int32_t blendMode);
  uint32_t GetVariance() const;                    // alpha flags of the blend mode
  R7Effect* GetEffect(int32_t effectType, uint32_t extraFeatures) const;
};

namespace DebugDraw {

constexpr int32_t kStringfBufferSize = 2048;

// The effect of a type at the current quality for the features, variance
// and blend key; null when the binary or the variance is missing.
R7Effect* GetEffect(int32_t effectType, uint32_t features, uint32_t variance, int32_t blendMode);

// --- Screen space ------------------------------------------------------------------------------
// Position in fractions of the target size, size in pixels.
void DrawBillboard(RenderView* view, const DebugDrawParams2D& params, const Vector2& position, const Vector2& size);
void DrawFullscreenTexture(RenderPass* pass, R7Texture* texture, const Color& color, bool keepAspect, bool flip);
// Position and size in fractions of the viewport's width; angle in radians.
void DrawSprite(RenderPass* pass, R7Texture* texture, const Vector2& position, const Vector2& size, float angle,
                const Color& color);
void DrawString(RenderView* view, const DebugDrawParams2D& params, const Vector2& position, const char* text,
                int32_t length);
void DrawString(RenderView* view, const DebugDrawParams2D& params, const Vector2& position, const String& text);
void DrawStringf(RenderView* view, const DebugDrawParams2D& params, const Vector2& position, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// The visible cursors, in index order, each after its rollover check; with
// no view only the rollover checks run.
void DrawCursors(RenderView* view);

// --- 3D shapes -------------------------------------------------------------------------------------
// Mode 0 solid, 1 wire.
void DrawBox(RenderView* view, const DebugDrawParams& params, int32_t mode, const Vector3& minimum,
             const Vector3& maximum);
void DrawSphere(RenderView* view, const DebugDrawParams& params, int32_t mode, const Vector3& scale);  // mode 1 only
void DrawSphere(RenderView* view, const DebugDrawParams& params, int32_t mode, float radius);
// Angles in degrees; mode 0 a filled sector, 1 the arc's line.
void DrawArc(RenderView* view, const DebugDrawParams& params, int32_t mode, float radius, float startAngle,
             float endAngle);
// Four 3D coefficients a, b, c, d: the point at t is ((a t + b) t + c) t + d.
void DrawCurve(RenderView* view, const DebugDrawParams& params, const float coefficients[12]);
void DrawArrow(RenderView* view, const DebugDrawParams& params, float length);
void DrawAxis(RenderView* view, const DebugDrawParams& params, float length);
// Lines of 14 floats (start, end, start colour, end colour); triangles of
// 13 floats (three corners, one colour).
void DrawLines(RenderView* view, const DebugDrawParams& params, const float* lines, int32_t count);
void DrawTriangles(RenderView* view, const DebugDrawParams& params, const float* triangles, int32_t count);

}  // namespace DebugDraw
