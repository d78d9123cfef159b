// Post effects: full-screen effect passes that read render targets written
// by the scene passes or by other post effects and write new ones (glow,
// depth of field, motion and radial blur, colour grading, anti-aliasing,
// outlines, the brush look).
//
// One fixed table of 39 rows describes them: each row names an effect type,
// the targets it reads (with the row that produces each), the targets it
// writes, its clears and its render state. The frame driver asks for rows by
// number; a row first pulls in the rows that produce its inputs (once per
// frame: the frame's target usage remembers what was written), then adds one
// pass per effect pass to the view, each with one full-screen instance. Post
// effects therefore run in the order of the driver's requests, every missing
// input made just before its first reader.
//
// The table is rebuilt whenever the effect quality changes (the scene colour
// target is the RGBM buffer at high quality and the HDR buffer at low).
//
// Threads: main thread only (the table is written at start-up and on quality
// changes, read while frames are built).
#pragma once

#include <cstdint>

#include "render/device/R7RenderStateBlock.h"

class LinearHeap;
class RenderContext;
class RenderView;
struct RenderInst;

struct PostEffectRow {
  static constexpr int32_t kMaxInputs = 8;
  static constexpr int32_t kMaxOutputs = 4;

  int32_t mEffectType;                          // R7EffectType; eEffect_Count: none
  int32_t mProducers[kMaxInputs];               // row writing each input, -1: the scene passes or none
  int32_t mInputs[kMaxInputs];                  // render-target ids read
  int32_t mOutputs[kMaxOutputs];                // render-target ids written
  int32_t mDepthTarget;                         // -1: none
  int32_t mInputCount;
  int32_t mOutputCount;
  float mClearColor[4];
  float mClearDepth;
  uint32_t mClearStencil;
  uint8_t mbClearColor;
  uint8_t mbClearDepth;
  uint8_t mbClearStencil;
  R7RenderStateBlock mRenderState;              // of the full-screen instance
  uint8_t mbResolveBeforeFirstPass;
  uint8_t mbResolveBeforeLaterPasses;

  PostEffectRow();                              // no effect, no targets, depth 1, both resolves
  // Appends at the counts; inputs past 8 and outputs past 4 are ignored.
  void AddInput(int32_t target, int32_t producer = -1);
  void AddOutput(int32_t target);
  bool Clears() const { return mbClearColor || mbClearDepth || mbClearStencil; }
};

struct PostEffectOptions {
  uint32_t mFeatureFlags = 0;                   // effect feature flags: the variant of the effect
  uint32_t mMask = 0;                           // the all-of pass-kind mask of every pass added
  bool mbLastPassToBackBuffer = false;          // the last effect pass draws the final image
  bool mbNestedView = false;                    // passes go into a nested view named after the effect
};

constexpr int32_t kPostEffectRowCount = 39;

// Row numbers the frame driver asks for by name.
enum PostEffectRowIndex : int32_t {
  ePostEffect_PostColor = 0, ePostEffect_Glow = 1, ePostEffect_DofBlurNear = 10, ePostEffect_DofBlurMid = 11,
  ePostEffect_DofBlurFar = 12, ePostEffect_RadialBlur = 13, ePostEffect_MotionBlur = 14,
  ePostEffect_SMAA_Final = 17, ePostEffect_FXAA = 18, ePostEffect_Copy = 19, ePostEffect_CreateLinearDepth = 20,
  ePostEffect_CreateBufferRGBM = 21,
};

// Builds the 39 rows for a quality level (0 high, 1 low), the fixed render
// targets' descriptions first (the producers are found through them).
void BuildPostEffectTable(int32_t quality);
// Row n, or null outside 0..38.
const PostEffectRow* GetPostEffectRow(int32_t row);
// The row that writes `target` (as an output or its depth target), skipping
// `excludedRow`: -1 for targets the scene passes write, else the first such
// row in table order, else -1.
int32_t FindPostEffectRowUsingTarget(int32_t excludedRow, int32_t target);

// Adds the row's passes to the view, after the rows producing its inputs.
// True when the row's effect was available and every producer it needed
// could be applied; row -1 (and any row outside the table) adds nothing.
bool ApplyPostEffect(RenderView* view, RenderContext& usage, int32_t row, const PostEffectOptions& options);
// The glow row with empty options.
bool ApplyGlowPostEffect(RenderView* view, RenderContext& usage);
// The colour row with the features the view's scene and camera ask for
// (tone map, levels, radial blur, vignette tint, depth-of-field blur, whose
// row is applied first).
bool ApplyFinalColorPostEffect(RenderView* view, RenderContext& usage, bool lastPassToBackBuffer);
// The features ApplyFinalColorPostEffect would give the colour row before the
// depth-of-field blur is tried, and the blur row that blur would use (-1: none).
uint32_t GetFinalColorFeatures(const RenderView* view, int32_t* dofRow, uint32_t* dofFeature);

// The row that ends the post chain, drawn last into the back buffer: the copy
// without anti-aliasing, else FXAA at low quality or when that type is
// chosen, else SMAA's final blend. The first form reads the device's
// preferences and the effect quality.
int32_t GetFinalPostEffect();
int32_t GetFinalPostEffect(bool antiAliasing, int32_t antiAliasingType, int32_t quality);

// Makes an instance draw the full-screen quad (two triangles of a fan).
// It takes the heap rather than the whole render context: the heap is all it
// uses, and callers without a context can draw with it.
bool DrawFullscreenQuad(LinearHeap* heap, RenderInst* inst);
