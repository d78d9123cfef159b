// RenderScene: views, camera entries and the camera blocks of a scene.
#include "render/scene/RenderScene.h"

#include <cmath>
#include <cstdarg>
#include <numbers>

#include "render/device/EffectParameterTable.h"
#include "render/device/R7EffectParameterType.h"
#include "render/device/RenderDevice.h"
#include "render/scene/EffectParameterPackers.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderFrameHeap.h"
#include "render/scene/RenderParameterBlocks.h"
#include "render/scene/RenderPass.h"
#include "render/scene/RenderView.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

namespace {

// Builds the per-camera shader inputs of one drawn scene. Passes ask GetCameraEntry for a
// parameter chain; requests with the same camera, target size and viewport share one entry, found
// through a hash index or, without one, by walking the entry list. The entry's table is created at
// that point, but its blocks are filled only by Prepare, which walks the list and packs camera,
// post and brush values. Prepare must therefore run after the last GetCameraEntry call and while
// the cameras and the scene still exist. Records come from the frame heap, so nothing here frees
// them.
constexpr int32_t kBufferCamera = 0;
constexpr int32_t kBufferPost = 12;
constexpr int32_t kBufferBrush = 13;

// 1 / (2 tan(h / 2)) for the camera's horizontal field of view h (its
// "Field of View" times its scale, in degrees); 0 for a field of view of
// 0, where the packers fall back to their smallest factor.
float FocalFactor(const Camera& camera) {
  // For example, 90 degrees at scale 1 gives tan(45 degrees) = 1, a span of 2 and a factor of 0.5.
  const float degrees = camera.mHFOV * camera.mHFOVScale;
  const float span = 2.0f * std::tan(degrees * (std::numbers::pi_v<float> / 180.0f) * 0.5f);
  return span != 0.0f ? 1.0f / span : 0.0f;
}

// The colour is taken by value, so converting it leaves the scene's or camera's stored colour
// unchanged.
Color LinearIfGammaCorrect(Color color) {
  if (RenderDevice::GetRenderPrefs().mbGammaCorrect) color.GammaToLinear();
  return color;
}

}  // namespace

void FillPostParameterInputs(Scene& scene, Camera& camera, int32_t width, int32_t height, PostParameterInputs& out) {
  // Starting from defaults lets the blocks below skip effects that are off without leaving values
  // from an earlier use of the struct.
  out = PostParameterInputs();
  if (scene.mbFXLevelsEnabled) {
    out.mLevelsWhite = scene.mFXLevelsWhitePoint;
    out.mLevelsBlack = scene.mFXLevelsBlackPoint;
    out.mLevelsIntensity = scene.mFXLevelsIntensity;
  }
  if (scene.mbFXTonemapEnabled) {
    out.mTonemapIntensity = scene.mFXTonemapIntensity;
    out.mTonemapWhite = scene.mFXTonemapWhitePoint;
    out.mTonemapBlack = scene.mFXTonemapBlackPoint;
    out.mFilmicPivot = scene.mFXTonemapFilmicPivot;
    out.mFilmicShoulder = scene.mFXTonemapFilmicShoulderIntensity;
    out.mFilmicToe = scene.mFXTonemapFilmicToeIntensity;
    out.mFarWhite = scene.mFXTonemapFarWhitePoint;
    out.mFarBlack = scene.mFXTonemapFarBlackPoint;
    out.mFarPivot = scene.mFXTonemapFarFilmicPivot;
    out.mFarShoulder = scene.mFXTonemapFarFilmicShoulderIntensity;
    out.mFarToe = scene.mFXTonemapFarFilmicToeIntensity;
  }
  // Bloom is copied without a flag test, unlike the levels and tonemap groups above.
  out.mBloomThreshold = scene.mFXBloomThreshold;
  out.mBloomIntensity = scene.mFXBloomIntensity;

  // Depth of field: the camera's own planes win over the scene's.
  if (camera.mbDOFEnabled) {
    // The getter takes the far plane before the near plane, for the distances and again for the
    // falloffs.
    camera.GetDepthOfField(out.mDofFar, out.mDofNear, out.mDofFarFalloff, out.mDofNearFalloff);
  } else if (scene.mbFXDOFEnabled) {
    out.mDofNear = scene.mFXDOFNear;
    out.mDofFar = scene.mFXDOFFar;
    out.mDofNearFalloff = scene.mFXDOFNearFalloff;
    out.mDofFarFalloff = scene.mFXDOFFarFalloff;
  }
  // The blur limits and the field of view switch come from the scene even when the camera supplied
  // the planes, so either flag fills them.
  if (camera.mbDOFEnabled || scene.mbFXDOFEnabled) {
    out.mDofNearMax = scene.mFXDOFNearMax;
    out.mDofFarMax = scene.mFXDOFFarMax;
    out.mDofVignetteMax = scene.mFXDOFVignetteMax;
    out.mFovAdjust = scene.mbFXDOFFOVAdjustEnabled ? 1 : 0;
  }
  if (scene.mbFXDOFAutoFocusEnabled) {
    // The range of what the camera sees moves both planes; with nothing in
    // view (the query leaves near beyond far) the far plane moves to the
    // far clip, so that nothing is blurred as far away. The measured range
    // is taken as it comes (first, second) when it is ordered: swapping it
    // into (second, first) and using it only when unordered would never
    // focus on what the camera sees.
    float first = 0.0f, second = 0.0f;
    scene.GetAutoFocusRange(&camera, &first, &second);
    // A range of 2 to 10 is used as it is, and equal ends count as ordered. A result of 5 and 1
    // means nothing was measured and gives 0 to the far clip.
    if (first <= second) {
      out.mAutoFocusNear = first;
      out.mAutoFocusFar = second;
    } else {
      out.mAutoFocusNear = 0.0f;
      out.mAutoFocusFar = camera.mFarClip;
    }
  }

  if (scene.mbFXVignetteTintEnabled) out.mVignetteTint = LinearIfGammaCorrect(scene.mFXVignetteTint);
  // Tint and vignette depth of field share this shape, so it is needed when either is on; the tint
  // colour above depends on its own flag alone.
  if (scene.mbFXVignetteTintEnabled || scene.mbFXVignetteDOFEnabled) {
    out.mVignetteFalloff = scene.mFXVignetteFalloff;
    out.mVignetteCenter = scene.mFXVignetteCenter;
    out.mVignetteCorners = scene.mFXVignetteCorners;
  }
  if (camera.mFXRadialBlurActive) {
    const Color& tint = camera.mFXRadialBlurTint;
    // The tint's own alpha is dropped: the intensity travels in that channel.
    out.mRadialBlurTint = LinearIfGammaCorrect(Color(tint.r, tint.g, tint.b, camera.mFXRadialBlurTintIntensity));
    out.mRadialBlurInRadius = camera.mFXRadialBlurInnerRadius;
    out.mRadialBlurOutRadius = camera.mFXRadialBlurOuterRadius;
    out.mRadialBlurIntensity = camera.mFXRadialBlurIntensity;
    out.mRadialBlurScale = camera.mFXRadialBlurScale;
  }
  out.mFarClip = camera.mFarClip;
  out.mFocalFactor = FocalFactor(camera);
  out.mWidth = width;
  out.mHeight = height;
  if (camera.mFXMotionBlurActive) out.mMotionBlurIntensity = camera.mFXMotionBlurIntensity;
}

void FillBrushParameterInputs(const Scene& scene, const Camera& camera, int32_t width, int32_t height,
                              BrushParameterInputs& out) {
  // After this reset the brush settings are copied whether or not a brush effect is enabled.
  out = BrushParameterInputs();
  out.mOutlineSize = scene.mFXBrushOutlineSize;
  out.mOutlineThreshold = scene.mFXBrushOutlineThreshold;
  out.mOutlineColorThreshold = scene.mFXBrushOutlineColorThreshold;
  out.mOutlineFalloff = scene.mFXBrushOutlineFalloff;
  out.mNearOutlineScale = scene.mFXBrushNearOutlineScale;
  out.mFarPlane = scene.mFXBrushFarPlane;
  out.mFarPlaneFalloff = scene.mFXBrushFarPlaneFalloff;
  out.mNearScale = scene.mFXBrushNearScale;
  out.mNearDetail = scene.mFXBrushNearDetail;
  out.mFarScale = scene.mFXBrushFarScale;
  out.mFarDetail = scene.mFXBrushFarDetail;
  out.mFarPlaneMaxScale = scene.mFXBrushFarPlaneMaxScale;
  out.mFarScaleBoost = scene.mFXBrushFarScaleBoost;
  out.mFarClip = camera.mFarClip;
  out.mFocalFactor = FocalFactor(camera);
  camera.GetFieldOfView(out.mHorizontalFov, out.mVerticalFov);
  out.mWidth = width;
  out.mHeight = height;
  out.mFovAdjust = scene.mbFXDOFFOVAdjustEnabled ? 1 : 0;
}

RenderScene::RenderScene(RenderFrame* frame, LinearHeap* heap, Scene* scene, bool afterEffects)
    : mpHeap(heap), mpFrame(frame), mpScene(scene), mbAfterEffects(afterEffects) {
  mConstants.mbAfterEffects = afterEffects;
  // Without a frame the chain stays default constructed, and camera entries then start from that.
  if (frame) mChain = frame->GetChain();
}

void RenderScene::SetName(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // If formatting yields null, the previous name stays, at first "Scene", so a failed allocation
  // never leaves the name null.
  if (const char* name = FormatFrameStringV(mpHeap, format, args)) mpName = name;
  va_end(args);
}

RenderView* RenderScene::CreateView(const RenderViewDesc& params) {
  RenderView* view = NewFrameRecord<RenderView>(mpHeap, this, mpHeap, params);
  if (!view) return nullptr;
  if (!params.mpCamera) {
    // A view without camera draws with a neutral one that lives as long as the frame.
    Camera* camera = mpHeap->NewObject<Camera>();
    if (!camera) return nullptr;
    camera->SetViewportRect(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    camera->SetNearClip(0.0f);
    camera->SetFarClip(1.0f);
    // The neutral camera goes into the view's own copy of the parameters, as the caller's
    // description is const and keeps its null camera.
    view->mParams.mpCamera = camera;
  }
  return view;
}

namespace {

bool SameCameraEntry(const RenderSceneCameraEntry& e, const Camera* camera, int32_t width, int32_t height,
                     const RenderViewport& viewport) {
  // Depths compare as floats: a NaN never matches, so it gets its own entry.
  return e.mpCamera == camera && e.mTargetWidth == width && e.mTargetHeight == height &&
         e.mViewport.mWidth == viewport.mWidth && e.mViewport.mHeight == viewport.mHeight &&
         e.mViewport.mX == viewport.mX && e.mViewport.mY == viewport.mY && e.mViewport.mMinZ == viewport.mMinZ &&
         e.mViewport.mMaxZ == viewport.mMaxZ;
}

// Of the fields compared exactly; the depths are left out, as -0 and 0
// compare equal but differ in bits.
uint64_t CameraEntryHash(const Camera* camera, int32_t width, int32_t height, const RenderViewport& viewport) {
  // Equal entries must hash equally, so a field may be added here only if SameCameraEntry compares
  // it too; otherwise a lookup could search the wrong bucket and make a duplicate.
  uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(camera)) * 0x9E3779B97F4A7C15ull;
  for (int32_t v : {width, height, viewport.mX, viewport.mY, viewport.mWidth, viewport.mHeight}) {
    // The cast to unsigned stops a negative viewport origin from being sign-extended: -1 changes
    // only the low 32 bits.
    h ^= static_cast<uint32_t>(v);
    h *= 0x100000001B3ull;
    // Bucket counts are powers of two, so the modulo keeps only low bits; the shift folds high
    // bits down into them.
    h ^= h >> 29;
  }
  return h;
}

}  // namespace

void RenderScene::IndexCameraEntry(RenderSceneCameraEntry* entry) {
  // The caller has already counted the new entry. The first one allocates 16 buckets, the 33rd (33
  // > 32) grows them to 32 and the 65th to 64.
  if (mCameraEntryCount > mCameraBucketCount * 2 || !mpCameraBuckets) {
    // Doubling keeps the chains short; the old array stays on the frame heap.
    const int32_t count = mCameraBucketCount ? mCameraBucketCount * 2 : 16;
    auto* buckets = static_cast<RenderSceneCameraEntry**>(
        mpHeap ? mpHeap->Alloc(sizeof(RenderSceneCameraEntry*) * static_cast<size_t>(count),
                               alignof(RenderSceneCameraEntry*))
               : nullptr);
    if (!buckets) {
      // Without an index the list is walked.
      mpCameraBuckets = nullptr;
      // A count of 0 makes the next new entry try again with 16 buckets, and a success then
      // re-indexes the whole list.
      mCameraBucketCount = 0;
      return;
    }
    for (int32_t i = 0; i < count; ++i) buckets[i] = nullptr;
    mpCameraBuckets = buckets;
    mCameraBucketCount = count;
    for (RenderSceneCameraEntry* e = mpFirstCamera; e; e = e->mpNext) {
      // The new entry is already in the list. Adding it here as well as below would make it its
      // own successor in the bucket, and a lookup that missed would never end.
      if (e == entry) continue;
      // Slots depend on the bucket count, so each older entry is hashed again and its bucket link
      // overwritten.
      const uint64_t slot = CameraEntryHash(e->mpCamera, e->mTargetWidth, e->mTargetHeight, e->mViewport) %
                            static_cast<uint64_t>(count);
      e->mpNextInBucket = buckets[slot];
      buckets[slot] = e;
    }
  }
  const uint64_t slot = CameraEntryHash(entry->mpCamera, entry->mTargetWidth, entry->mTargetHeight,
                                        entry->mViewport) % static_cast<uint64_t>(mCameraBucketCount);
  entry->mpNextInBucket = mpCameraBuckets[slot];
  mpCameraBuckets[slot] = entry;
}

const EffectParameterChain* RenderScene::GetCameraEntry(Camera* camera, int32_t width, int32_t height,
                                                        const RenderViewport& viewport) {
  if (mpCameraBuckets) {
    const uint64_t slot =
        CameraEntryHash(camera, width, height, viewport) % static_cast<uint64_t>(mCameraBucketCount);
    for (RenderSceneCameraEntry* e = mpCameraBuckets[slot]; e; e = e->mpNextInBucket) {
      // Entries are never moved, and growing the index only relinks them, so the returned chain
      // pointer stays good for the life of the frame heap.
      if (SameCameraEntry(*e, camera, width, height, viewport)) return &e->mChain;
    }
  } else {
    for (RenderSceneCameraEntry* e = mpFirstCamera; e; e = e->mpNext) {
      if (SameCameraEntry(*e, camera, width, height, viewport)) return &e->mChain;
    }
  }
  RenderSceneCameraEntry* e = NewFrameRecord<RenderSceneCameraEntry>(mpHeap);
  // Nothing has been linked or counted yet, so a refused allocation leaves list and index as they
  // were.
  if (!e) return nullptr;
  e->mpCamera = camera;
  e->mViewport = viewport;
  e->mTargetWidth = width;
  e->mTargetHeight = height;
  // The entry gets its own chain, and the table is created against that one rather than the
  // scene's, which other cameras also start from.
  e->mChain = mChain;
  EffectParameterMask mask;
  // The blocks requested here are the ones Prepare fills; a new block needs a change in both
  // places.
  mask.Set(static_cast<R7EffectParameterType>(kBufferCamera));
  if (mbAfterEffects) {
    mask.Set(static_cast<R7EffectParameterType>(kBufferPost));
    mask.Set(static_cast<R7EffectParameterType>(kBufferBrush));
  }
  e->mpTable = EffectParameterTable::Create(e->mChain, mpHeap, mask);
  if (mpFrame) mpFrame->AddSharedTable(e->mpTable);
  if (mpLastCamera)
    mpLastCamera->mpNext = e;
  else
    mpFirstCamera = e;
  mpLastCamera = e;
  // Linking and counting come before indexing, because IndexCameraEntry reads the count to decide
  // on growth and walks the list to rebuild.
  ++mCameraEntryCount;
  IndexCameraEntry(e);
  return &e->mChain;
}

void RenderScene::AppendPass(RenderPass* pass) {
  // The link lives in the pass itself, so a pass can be in one scene list and only once: appending
  // the last pass again would link it to itself.
  pass->mpNextInScene = nullptr;
  if (mpLastPass)
    mpLastPass->mpNextInScene = pass;
  else
    mpFirstPass = pass;
  mpLastPass = pass;
  ++mPassCount;
}

void RenderScene::Prepare() {
  for (RenderSceneCameraEntry* e = mpFirstCamera; e; e = e->mpNext) {
    // Camera and scene values are read now, not when the entry was made, so changes made in
    // between reach every pass that shares the entry.
    float* block = e->mpTable ? e->mpTable->GetBlock(kBufferCamera) : nullptr;
    if (!block || !e->mpCamera) continue;
    RenderCameraParams params;
    params.Fill(*e->mpCamera);
    // Viewport and target size are set after Fill so that the entry's values stand; one camera may
    // have several entries that differ only in these.
    params.mViewport = e->mViewport;
    params.mTargetWidth = e->mTargetWidth;
    params.mTargetHeight = e->mTargetHeight;
    SetCameraParameterBuffer(block, params);
    // Without after effects the table was created without post and brush blocks, and without a
    // Scene there are no settings to read, so the camera block is enough.
    if (!mbAfterEffects || !mpScene) continue;
    if (float* post = e->mpTable->GetBlock(kBufferPost)) {
      PostParameterInputs inputs;
      FillPostParameterInputs(*mpScene, *e->mpCamera, e->mTargetWidth, e->mTargetHeight, inputs);
      PackPostParameters(post, inputs);
    }
    if (float* brush = e->mpTable->GetBlock(kBufferBrush)) {
      BrushParameterInputs inputs;
      FillBrushParameterInputs(*mpScene, *e->mpCamera, e->mTargetWidth, e->mTargetHeight, inputs);
      PackBrushParameters(brush, inputs);
    }
  }
}
