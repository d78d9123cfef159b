// RenderFrame: building a frame's graph and drawing it.
#include "render/scene/RenderFrame.h"

#include <atomic>
#include <bit>

#include "core/Assert.h"
#include "render/device/EffectParameterTable.h"
#include "render/device/RenderDevice.h"
#include "render/device/R7Texture.h"
#include "render/device/RenderFrameUpdateList.h"
#include "render/device/RenderLog.h"
#include "render/device/RenderTargetPool.h"
#include "render/device/StaticRenderResources.h"
#include "render/device/SurfaceFormat.h"
#include "render/scene/EffectParameterPackers.h"
#include "render/scene/RenderFrameHeap.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderContext.h"
#include "render/scene/RenderView.h"
#include "scene/Scene.h"

// --- Building -------------------------------------------------------------------------------------------

// The frame table's sampler defaults: the bump-light-map lookup texture, and
// the occlusion target, which shadowed mesh draws read for the shadows
// applied to it. The lookup is asked for only while the static resources
// live (their white texture exists): a handle set outside that time would
// outlive the handle table.
void RenderFrame::CreateFrameParameters() {
  R7Texture* bumpLookup = StaticRenderResources::GetStaticWhiteTexture()
                              ? StaticRenderResources::GetBumpLightmapLookupTexture()
                              : nullptr;
  EffectParameterMask mask;
  if (bumpLookup) mask.Set(Sampler_sBumpLightmapLookup);
  mask.Set(Sampler_sOcclusionMap);
  // A frame table made before stops being shared: it leaves the list.
  for (int32_t i = 0; mpFrameTable && i < mSharedCount; ++i)
    if (mSharedTables[i] == mpFrameTable) mSharedTables[i] = mSharedTables[--mSharedCount];
  mpFrameTable = EffectParameterTable::Create(mChain, mpHeap, mask);
  if (mpFrameTable) {
    if (bumpLookup) mpFrameTable->SetTexture(Sampler_sBumpLightmapLookup, bumpLookup);
    mpFrameTable->SetRenderTarget(Sampler_sOcclusionMap, eRenderTargetID_Occlusion);
  }
  AddSharedTable(mpFrameTable);
  mBackground = RenderDevice::GetBackgroundColor();
}

namespace {

// BufferScene from the scene constants, packed as a mesh with fog of its
// own packs its block, so that the effects read one layout: sFogParams is
// (start, 1 / (end - start)), and sHDRRange is 6 for a scene with after
// effects (it draws into the range-packed colour target), else 1.
void WriteSceneBuffer(float* storage, const RenderSceneConstants& c) {
  SceneParameterInputs in;
  in.mColourPlaneColour = Color(c.mFXColor[0], c.mFXColor[1], c.mFXColor[2], c.mFXColor[3]);
  in.mFogColour = Color(c.mFogColor[0], c.mFogColor[1], c.mFogColor[2], c.mFogColor[3]);
  for (int32_t i = 0; i < 3; ++i) in.mShadowColour[i] = c.mShadowColor[i];
  in.mFogStart = c.mFogNear;
  in.mFogEnd = c.mFogFar;
  in.mHdr = c.mbAfterEffects ? 1 : 0;
  PackSceneParameters(storage, in);
}

}  // namespace

// A scene texture for the scene's table: resolved (stamped, loaded when it
// is not), marked used by this frame and read whole before the frame draws;
// null for an empty or unloadable handle.
R7Texture* RenderFrame::UseSceneTexture(const Handle<R7Texture>& handle) {
  if (!handle.HasObjectName()) return nullptr;
  R7Texture* texture = handle.Get();
  if (!texture) return nullptr;
  R7RenderResource::MarkUsed(texture);
  if (mpUpdateList) mpUpdateList->QueueUpdate(texture, 2, 0.0f);
  return texture;
}

RenderScene* RenderFrame::AddScene(Scene* scene, bool afterEffects) {
  RenderScene* s = NewFrameRecord<RenderScene>(mpHeap, this, mpHeap, scene, afterEffects);
  if (!s) return nullptr;
  // The scene's brush textures and its reflection environment.
  struct SceneSampler {
    int32_t mId;
    R7Texture* mpTexture;
  };
  SceneSampler samplers[3] = {{Sampler_sBrushNearMap, nullptr}, {Sampler_sBrushFarMap, nullptr},
                              {Sampler_sEnvironmentMap, nullptr}};
  if (scene) {
    samplers[0].mpTexture = UseSceneTexture(scene->mhFXBrushNearTexture);
    samplers[1].mpTexture = UseSceneTexture(scene->mhFXBrushFarTexture);
    samplers[2].mpTexture = UseSceneTexture(scene->mhLightEnvReflectionTexture);
    RenderSceneConstants& c = s->mConstants;
    const bool linear = RenderDevice::GetRenderPrefs().mbGammaCorrect;
    auto store = [linear](float out[4], Color color) {
      if (linear) color.GammaToLinear();
      out[0] = color.r;
      out[1] = color.g;
      out[2] = color.b;
      out[3] = color.a;
    };
    store(c.mShadowColor, scene->mShadowColor);
    if (scene->IsFXColorActive()) {
      store(c.mFXColor, scene->GetFXColorTint());
      c.mFXColor[3] = scene->GetFXColorOpacity();  // the opacity as it is, in either colour space
    } else {
      store(c.mFXColor, Color(0.0f, 0.0f, 0.0f, 0.0f));
    }
    if (scene->mbFogEnabled) {
      store(c.mFogColor, scene->mFogColor);
      c.mFogNear = scene->mFogNearPlane;
      c.mFogFar = scene->mFogFarPlane;
    } else {
      store(c.mFogColor, Color(0.0f, 0.0f, 0.0f, 0.0f));
    }
  }
  EffectParameterMask mask;
  mask.Set(static_cast<R7EffectParameterType>(BufferScene));
  for (const SceneSampler& sampler : samplers)
    if (sampler.mpTexture) mask.Set(static_cast<R7EffectParameterType>(sampler.mId));
  s->mpTable = EffectParameterTable::Create(s->mChain, mpHeap, mask);
  if (float* block = s->mpTable ? s->mpTable->GetBlock(BufferScene) : nullptr) WriteSceneBuffer(block, s->mConstants);
  if (s->mpTable)
    for (const SceneSampler& sampler : samplers)
      if (sampler.mpTexture) s->mpTable->SetTexture(sampler.mId, sampler.mpTexture);
  AddSharedTable(s->mpTable);
  if (mpLastScene)
    mpLastScene->mpNext = s;
  else
    mpFirstScene = s;
  mpLastScene = s;
  ++mSceneCount;
  return s;
}

RenderScene* RenderFrame::NewScene() { return AddScene(nullptr, false); }

RenderView* RenderFrame::AddView(RenderScene* scene, const RenderViewDesc& params) {
  RenderView* view = scene ? scene->CreateView(params) : nullptr;
  if (!view) return nullptr;
  if (mpLastView)
    mpLastView->mpNext = view;
  else
    mpFirstView = view;
  mpLastView = view;
  ++mViewCount;
  return view;
}

RenderFrame::RenderFrame(LinearHeap* heap, RenderFrameUpdateList* updates)
    : mpHeap(heap), mpUpdateList(updates) {
  static std::atomic<uint64_t> sSerial{0};
  mSerial = sSerial.fetch_add(1, std::memory_order_relaxed) + 1;
}

void RenderFrame::PushView(RenderView* view) {
  if (!view) return;
  view->mpNext = mpFirstView;
  mpFirstView = view;
  if (!mpLastView) mpLastView = view;
  ++mViewCount;
}

void RenderFrame::Finalize(RenderContext& context) {
  context.ReleaseAllTempTargets();
  if (!mTargets.Build(mpHeap, context)) RenderLog("RenderFrame: no memory for the render-target table");
  for (RenderScene* s = mpFirstScene; s; s = s->mpNext) s->Prepare();
}

void RenderFrame::AddSharedTable(const EffectParameterTable* table) {
  if (!table) return;
  const auto address = reinterpret_cast<uintptr_t>(table);
  if (address < mSharedLow) mSharedLow = address;
  if (address > mSharedHigh) mSharedHigh = address;
  if (mSharedCount < kSharedTableRoom)
    mSharedTables[mSharedCount++] = table;
  else
    mbSharedOverflow = true;
}

bool RenderFrame::IsSharedTableSlow(const EffectParameterTable* table) const {
  if (!table) return false;
  if (table == mpFrameTable) return true;
  for (const RenderScene* s = mpFirstScene; s; s = s->mpNext) {
    if (table == s->mpTable) return true;
    for (const RenderSceneCameraEntry* e = s->mpFirstCamera; e; e = e->mpNext)
      if (table == e->mpTable) return true;
  }
  return false;
}

// --- Execution ------------------------------------------------------------------------------------------

bool RenderFrame::Execute(uint64_t stamp) {
  RenderDrawState state;
  state.mStamp = stamp;
  RenderTargetPool::Recycle();
  if (mpFirstView && RenderDevice::BeginScene()) {
    for (RenderView* v = mpFirstView; v; v = v->mpNext) {
      state.mTop = 0;
      ExecuteView(v, state, 0, 0);
    }
    RenderDevice::EndScene();
  }
  mTargets.EndFrame();
  return state.mbBackBufferDrawn;
}

namespace {
constexpr int32_t kMaxDiscardDepth = 32;
}  // namespace

void RenderFrame::DiscardView(RenderView* view, int32_t depth) {
  mTargets.ReleaseInputTargets(view->mInputs);
  for (RenderViewEntry* entry = view->mpFirstEntry; entry; entry = entry->mpNextEntry) {
    if (entry->mEntryKind == RenderViewEntry::eKind_SubView) {
      // Far deeper than any frame nests: only a view that holds itself gets
      // here, and the walk ends.
      if (depth < kMaxDiscardDepth) DiscardView(static_cast<RenderSubViewEntry*>(entry)->mpView, depth + 1);
      continue;
    }
    auto* pass = static_cast<RenderPass*>(entry);
    if (!pass->mParams.mbToBackBuffer) mTargets.ReleasePassTargets(pass->mParams.mTargets);
    mTargets.ReleaseInputTargets(pass->mInputs);
  }
}

void RenderFrame::ExecuteView(RenderView* view, RenderDrawState& state, uint32_t parentMask, int32_t depth) {
  const bool nested = depth > 0;
  // The bound-target stack has room for three levels of nested views below a
  // top-level one; a deeper view could not restore its parent's binding. The
  // nesting itself is counted too, whether or not the views between pushed a
  // binding, so that a view holding itself ends at that depth.
  if (nested && (depth >= RenderDrawState::kStackSize || state.mTop + 1 >= RenderDrawState::kStackSize)) {
    RenderLog("RenderFrame: view \"%s\" nested too deeply; not drawn", view->mpName ? view->mpName : "");
    DiscardView(view, depth);
    return;
  }
  if (!view->mParams.mbDraw) {
    DiscardView(view, depth);
    return;
  }
  uint32_t mask = parentMask;
  for (int32_t kind = 0; kind < eRenderPass_KindCount; ++kind)
    if (view->mpPasses[kind] && view->mpPasses[kind]->GetInstCount() > 0) mask |= 1u << kind;

  bool pushed = false;
  for (RenderViewEntry* entry = view->mpFirstEntry; entry; entry = entry->mpNextEntry) {
    if (entry->mEntryKind == RenderViewEntry::eKind_SubView) {
      ExecuteView(static_cast<RenderSubViewEntry*>(entry)->mpView, state, mask, depth + 1);
      continue;
    }
    auto* pass = static_cast<RenderPass*>(entry);
    const RenderPassParams& p = pass->mParams;
    const bool clears = p.mbClearColor || p.mbClearDepth || p.mbClearStencil;
    const bool masksAllow = (p.mAllOfMask == 0 && p.mAnyOfMask == 0) ||
                            (p.mAllOfMask != 0 && (mask & p.mAllOfMask) == p.mAllOfMask) ||
                            (p.mAnyOfMask != 0 && (mask & p.mAnyOfMask) != 0);
    if (p.mbEnabled && masksAllow && (pass->GetInstCount() > 0 || clears)) DrawPass(pass, view, state, nested, pushed);
    if (!p.mbToBackBuffer) mTargets.ReleasePassTargets(p.mTargets);
    mTargets.ReleaseInputTargets(pass->mInputs);
  }
  if (pushed) {
    for (const RenderTargetIDSet::Pair& c : state.Top().mTargets.mColor) mTargets.SwapTarget(c.mId);
    --state.mTop;
    RenderDevice::PopRenderTargets();
  }
  mTargets.ReleaseInputTargets(view->mInputs);
}

void RenderFrame::DrawPass(RenderPass* pass, RenderView* view, RenderDrawState& state, bool nested, bool& pushed) {
  const RenderPassParams& p = pass->mParams;
  const RenderBoundTargets& bound = state.Top();
  const RenderTargetIDSet& t = p.mTargets;
  const RenderTargetIDSet& r = bound.mTargets;
  const bool nestedFirst = nested && !pushed;
  auto slotDiffers = [&](int32_t k) { return t.mColor[k].mId != r.mColor[k].mId || t.mColor[k].mMip != r.mColor[k].mMip; };

  // What changes against the binding on top of the stack.
  bool retarget = nestedFirst || p.mbToBackBuffer != bound.mbBackBuffer || t.mDepth != r.mDepth;
  for (int32_t k = 0; k < 4; ++k) retarget = retarget || slotDiffers(k);
  const bool depthChange = p.mbToBackBuffer != bound.mbBackBuffer || t.mDepth != r.mDepth;
  bool fullRebind = depthChange || nestedFirst;
  uint32_t keepMask = 0;
  if (retarget && !fullRebind) {
    for (int32_t k = 0; k < 4; ++k) {
      if (t.mColor[k].mId == -1) continue;
      keepMask |= 1u << k;
      if (slotDiffers(k)) fullRebind = true;
    }
  }
  // A target this pass stops writing is swapped, so readers see what was written.
  if (!bound.mbBackBuffer && !nestedFirst)
    for (int32_t k = 0; k < 4; ++k)
      if (p.mbToBackBuffer || t.mColor[k].mId != r.mColor[k].mId) mTargets.SwapTarget(r.mColor[k].mId);
  // Swap-before: the pass reads the previous content of a target it writes.
  if (p.mbResolveBefore && !p.mbToBackBuffer && !nestedFirst) {
    for (int32_t k = 0; k < 4; ++k)
      if (t.mColor[k].mId == r.mColor[k].mId) mTargets.SwapTarget(t.mColor[k].mId);
    retarget = fullRebind = true;
  }

  RenderDrawContext context;
  context.mpTargetTable = &mTargets;
  context.mpBindingCache = &state.mBindingCache;
  context.mStamp = state.mStamp;
  RenderSurfaceRef binding;
  RenderClear clear;
  if (!p.mbToBackBuffer) {
    mTargets.BindPassTargets(binding, clear, t, state.mStamp, context.mColorFormats, context.mDepthFormat);
  } else {
    context.mColorFormats[0] = eSurface_ARGB8;
    context.mDepthFormat = eSurface_DepthStencil32;
  }
  clear.mbColor = p.mbClearColor || (fullRebind && p.mbClearOnRetarget);
  clear.mbDepth = p.mbClearDepth || (depthChange && p.mbClearOnRetarget);
  clear.mbStencil = p.mbClearStencil || (depthChange && p.mbClearOnRetarget);
  if (p.mbOwnClearValues) {
    if (p.mbClearColor)
      for (int32_t i = 0; i < 4; ++i) clear.mColor[i] = p.mClearColor[i];
    if (p.mbClearDepth) clear.mDepth = p.mClearDepth;
    if (p.mbClearStencil) clear.mStencil = p.mClearStencil;
  }
  const bool anyClear = clear.mbColor || clear.mbDepth || clear.mbStencil;

  if (retarget) {
    if (nestedFirst) {
      ++state.mTop;
      ENGINE_ASSERT(state.mTop < RenderDrawState::kStackSize, "binding stack overflow: the nesting check was passed by");
      RenderDevice::PushRenderTargets(binding, clear);
      RenderDevice::SetViewport(pass->mViewport);
      pushed = true;
    } else if (p.mbToBackBuffer) {
      clear.mColor[0] = mBackground.r;
      clear.mColor[1] = mBackground.g;
      clear.mColor[2] = mBackground.b;
      clear.mColor[3] = mBackground.a;
      RenderDevice::BindBackBuffer(clear);
      state.mbBackBufferDrawn = true;
    } else if (!fullRebind) {
      RenderDevice::UnbindColorTargets(keepMask);
      RenderDevice::SetViewport(pass->mViewport);
      if (anyClear) RenderDevice::Clear(clear);
    } else if (!depthChange && !p.mbClearDepth && !p.mbClearStencil) {
      // Only the colour targets change: the bound depth surface stays.
      binding.mpDepth = nullptr;
      RenderDevice::BindColorTargets(binding, clear);
      RenderDevice::SetViewport(pass->mViewport);
    } else {
      RenderDevice::BindRenderTargetsAndClear(binding, clear);
      RenderDevice::SetViewport(pass->mViewport);
    }
    RenderBoundTargets& top = state.Top();
    top.mTargets = t;
    top.mbBackBuffer = p.mbToBackBuffer;
  } else {
    RenderDevice::SetViewport(pass->mViewport);
    if (anyClear) RenderDevice::Clear(clear);
  }

  if (pass->GetInstCount() > 0) {
    if (p.mDepthBoundsMin != state.mDepthBoundsMin || p.mDepthBoundsMax != state.mDepthBoundsMax) {
      RenderDevice::SetDepthBounds(std::bit_cast<uint32_t>(p.mDepthBoundsMin), std::bit_cast<uint32_t>(p.mDepthBoundsMax));
      state.mDepthBoundsMin = p.mDepthBoundsMin;
      state.mDepthBoundsMax = p.mDepthBoundsMax;
    }
    pass->mInsts.Draw(view->mpHeap, context);
  }
}
