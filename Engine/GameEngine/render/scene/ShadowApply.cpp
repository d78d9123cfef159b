// Shadows: the apply passes, the stencil marks of each light and the apply draws.
#include <algorithm>
#include <cstring>

#include "core/LinearHeap.h"
#include "render/device/DynamicDrawData.h"
#include "render/device/EffectParameterTable.h"
#include "render/device/R7Effect.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectManager.h"
#include "render/device/R7EffectTypes.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderTargetDesc.h"
#include "render/device/StaticRenderResources.h"
#include "render/scene/EffectParameterPackers.h"
#include "render/scene/PostEffects.h"
#include "render/scene/RenderContext.h"
#include "render/scene/RenderFrame.h"
#include "render/scene/RenderFrameHeap.h"
#include "render/scene/RenderParameterBlocks.h"
#include "render/scene/RenderPass.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderSortKey.h"
#include "render/scene/RenderView.h"
#include "render/scene/Shadows.h"
#include "scene/Camera.h"
#include "scene/LightGroup.h"
#include "scene/LightInstance.h"
#include "scene/Scene.h"

namespace {

using Field = R7RenderStateBlock::Field;
constexpr uint32_t kCompareEqual = 2, kCompareLessEqual = 3, kCompareNotEqual = 5, kCompareGreaterEqual = 6;
constexpr uint32_t kStencilZero = 1, kStencilReplace = 2;
constexpr uint8_t kTriangleList = 4;
constexpr int32_t kQuadVertexFormat = 8;       // float3 position, float2 texture coordinate
constexpr uint32_t kOptionHardwareShadows = 0x200;   // "_PCF": the device compares depths itself
constexpr uint32_t kOptionSharpShadows = 0x800;      // "_SHARP"

// The effect of a type at the current quality, in the variant the options
// (PCF, SHARP) pick; null when its binary is not there (the draw is then
// recorded but not drawn).
R7Effect* ResolveEffect(int32_t type, uint32_t options) {
  // A negative type means no effect. SwitchOff stores -1 for this, and the value is answered here
  // before the effect manager is asked.
  if (type < 0) return nullptr;
  Handle<R7EffectBinary> handle;
  R7EffectManager::GetEffectAtCurrentQuality(handle, type, 0);
  R7EffectBinary* binary = handle.Get();
  return binary ? binary->GetEffect(options) : nullptr;
}

// A new instance of the pass, ordered after the ones recorded before it.
RenderInst* NewOrderedInst(RenderPass* pass) {
  // The count is read before the instance is added, so the first gets order 0 and the second order
  // 1. Marks, apply draw and cascade clear of one pass rely on this order, because each tests
  // stencil values the one before it left. Counts above 1023 are held at 1023, so instances past
  // that point share one key.
  const int32_t order = std::min(pass->GetInstCount(), 1023);
  RenderInst* inst = pass->NewInst();
  if (inst) inst->mKey = RenderSortKey::Make(0, 0, order);
  return inst;
}

// FinishSceneShadows asks this before it marks a light: MarkShadowLightStencil records no draw for
// a light found in no set, so bit 7 would not be rewritten.
bool LightInAnySet(Scene* scene, LightInstance* light) {
  const Ptr<LightInstance> key(light);
  for (int32_t k = 0; k < scene->mShadowLayers.GetSize(); ++k)
    if (scene->mShadowLayers[k].count(key)) return true;
  return false;
}

// One full-screen "FX_Null" draw of the marking, with its camera values.
void DrawMark(RenderPass* pass, const R7RenderStateBlock& state, const float* cameraBlock) {
  RenderInst* inst = NewOrderedInst(pass);
  if (!inst) return;
  LinearHeap* heap = pass->GetOwner()->GetHeap();
  inst->mRenderState = state;
  inst->mpEffect = ResolveEffect(eEffect_FX_Null, 0);
  DrawFullscreenQuad(heap, inst);
  EffectParameterMask mask;
  mask.Set(BufferCamera);
  // The caller's values are copied into the table's own block, so one local array can serve
  // several marks.
  EffectParameterTable* table = EffectParameterTable::Create(inst->mChain, heap, mask);
  if (float* block = table ? table->GetBlock(BufferCamera) : nullptr)
    std::memcpy(block, cameraBlock, sizeof(float) * kBufferCameraFloats);
}

// Takes a map out of the frame after its view and apply pass were set up. The view, if there is
// one, is no longer drawn, and effect -1 is the value ResolveEffect turns into null.
void SwitchOff(ShadowMap& map) {
  if (map.mpView) map.mpView->SetDraw(false);
  map.mApplyEffect = -1;
}

}  // namespace

// Adds the clear at the main view's current end, so it must be called before the apply passes are
// added for it to come ahead of them. Returns null without a main view or when the pass is
// refused; FinishSceneShadows accepts both.
RenderPass* AddOcclusionClearPass(RenderView* main, RenderContext& context) {
  if (!main) return nullptr;
  RenderPassParams clear;
  clear.mKind = eRenderPass_None;
  clear.mSortClass = 2;
  clear.mTargets.SetDepth(eRenderTargetID_DepthBuffer);
  clear.mTargets.SetColor(0, eRenderTargetID_Occlusion, 0);
  clear.mbClearColor = true;
  RenderPass* pass = main->AddPass(clear, context);
  if (pass) pass->SetName("Clear occlusion");
  context.MarkTargetsUsed(clear.mTargets);
  return pass;
}

// Sets up one apply pass per shadow map while the views are being built; the draws follow in
// FinishSceneShadows, once the shadow jobs are done. High quality writes the shadows to the
// occlusion target, low quality writes straight into the HDR back buffer.
void AddShadowApplyPasses(RenderContext& context, ShadowFrameState& state, bool highQuality) {
  RenderView* main = state.mpMainView;
  if (!main) return;
  RenderPassParams params;
  params.mKind = eRenderPass_None;
  params.mSortClass = 2;
  params.mTargets.SetDepth(eRenderTargetID_DepthBuffer);
  if (highQuality) {
    params.mTargets.SetColor(0, eRenderTargetID_Occlusion, 0);
    state.mpClearPass = AddOcclusionClearPass(main, context);
  } else {
    params.mTargets.SetColor(0, eRenderTargetID_BackBufferHDR, 0);
    params.mbClearOnRetarget = false;
    params.mbResolveBefore = true;
    Scene* scene = main->GetScene() ? main->GetScene()->GetScene() : nullptr;
    if (scene && scene->UsesBrush()) params.mTargets.SetColor(1, eRenderTargetID_GBuffer1, 0);
  }
  RenderFrame* frame = main->GetScene() ? main->GetScene()->GetFrame() : nullptr;
  // At high quality the map's view is nested in the main view just before its apply pass, so each
  // map is drawn right before it is read. At low quality it goes into the frame's own view list
  // instead, and the main view holds only the apply passes.
  for (ShadowMap* map = state.mpFirst; map; map = map->mpNext) {
    if (map->mpView) {
      if (highQuality)
        main->AddSubView(map->mpView);
      else if (frame)
        frame->PushView(map->mpView);
    }
    // The pass is added even for a map without a view. If it is refused, mpApplyPass is null and
    // FinishSceneShadows switches the map off.
    map->mpApplyPass = main->AddPass(params, context);
    if (map->mpApplyPass) map->mpApplyPass->SetName("Apply Shadow %s", map->mpLight->GetAgentName().AsString().c_str());
  }
  if (highQuality) context.MarkTargetsUsed(params.mTargets);
}

// Sets stencil bit 7 on the pixels whose objects the light reaches and clears it elsewhere. The
// lower bits tell which light sets a pixel belongs to: the first k sets have a bit each, and the
// remaining sets share a number stored from bit k up to bit 5. A positive x also limits the mark
// by depth.
void MarkShadowLightStencil(RenderPass* pass, Scene* scene, LightInstance* light, float x, Camera* camera) {
  if (!pass) return;
  R7RenderStateBlock s;
  s.SetField(Field::eColorWriteEnable, 0);
  s.SetField(Field::eZWriteEnable, 0);
  s.SetField(Field::eStencilEnable, 1);
  s.SetField(Field::eStencilPass, kStencilReplace);
  // Only bit 7 may change. The replace and zero operations would otherwise overwrite the light-set
  // bits below it, which the marks of later lights still have to test.
  s.SetField(Field::eStencilWriteMask, 0x80);
  // The full-screen quad must not be culled, whichever way it winds.
  s.SetField(Field::eCullMode, 0);
  float cameraBlock[kBufferCameraFloats] = {};
  cameraBlock[23] = camera ? camera->mFarClip : 0.0f;
  cameraBlock[32] = static_cast<float>(pass->GetTargetWidth());
  cameraBlock[33] = static_cast<float>(pass->GetTargetHeight());
  if (x > 0.0f) {
    // Pixels beyond the light's shadow reach fail the depth test.
    cameraBlock[0] = 0.0f;
    // With 0 in the first value, "FX_Null" takes the quad's depth from here and not from its
    // vertices. The test passes where x is greater than or equal to the stored depth, so nearer
    // pixels are marked and farther ones take the depth-fail operation.
    cameraBlock[1] = x;
    s.SetField(Field::eZEnable, 1);
    s.SetField(Field::eZFunc, kCompareGreaterEqual);
  }
  const int32_t sets = scene->mShadowLayers.GetSize();
  // Sets below k have their own stencil bit, sets from k on are numbered. A scene with fewer sets
  // than mShadowLayerBits uses single bits only, and the second loop does not run.
  const int32_t k = std::min(scene->mShadowLayerBits, sets);
  const Ptr<LightInstance> key(light);
  uint32_t mask = 0;
  for (int32_t i = 0; i < k; ++i)
    if (scene->mShadowLayers[i].count(key)) mask |= 1u << i;
  bool drawn = false;
  if (mask != 0) {
    R7RenderStateBlock d = s;
    d.SetField(Field::eStencilFunc, kCompareNotEqual);
    // One draw covers all single-bit sets. For a light in sets 0 and 2 the mask is 5; the
    // reference 0x80 has neither bit, so "not equal" passes wherever the pixel has at least one of
    // them. A pixel holding 0x04 becomes 0x84.
    d.SetField(Field::eStencilMask, mask);
    d.SetField(Field::eStencilRef, 0x80);
    // Failing pixels lose bit 7, which removes the mark of the previous light.
    d.SetField(Field::eStencilFail, kStencilZero);
    d.SetField(Field::eStencilZFail, kStencilZero);
    DrawMark(pass, d, cameraBlock);
    drawn = true;
  }
  for (int32_t set = k; set < sets; ++set) {
    if (!scene->mShadowLayers[set].count(key)) continue;
    R7RenderStateBlock d = s;
    d.SetField(Field::eStencilFunc, kCompareEqual);
    // Numbers start at 1, so 0 in these bits means none of the numbered sets. With k = 2, set 3
    // gives (3 - 2 + 1) << 2 = 8, reference 0x88 and mask 0x3C: a pixel holding 0x08 passes and
    // becomes 0x88, since the write mask lets only bit 7 through.
    d.SetField(Field::eStencilMask, static_cast<uint32_t>(-(1 << k)) & 0x3Fu);
    d.SetField(Field::eStencilRef, static_cast<uint32_t>(((set - k + 1) << k) | 0x80));
    // Only the light's first mark clears on failure. A later one may only add pixels; if it
    // cleared too, it would erase what the marks for the light's other sets had just set.
    if (!drawn) {
      d.SetField(Field::eStencilFail, kStencilZero);
      d.SetField(Field::eStencilZFail, kStencilZero);
    }
    DrawMark(pass, d, cameraBlock);
    drawn = true;
  }
}

// Writes one quad for each grid cell that overlaps the depth range, row by row, and returns how
// many were written. It stops at count, so out needs room for 20 * count floats: four vertices of
// three position and two texture values.
int32_t WriteShadowCellQuads(float* out, int32_t count, const ShadowGridResult& result, Camera& camera, float near,
                             float far) {
  int32_t written = 0;
  const float columns = static_cast<float>(result.mColumns), rows = static_cast<float>(result.mRows);
  for (int32_t i = 0; i < result.mRows && written < count; ++i) {
    for (int32_t j = 0; j < result.mColumns && written < count; ++j) {
      const ShadowResultCell& cell = result.Cell(j, i);
      if (!cell.Overlaps(near, far)) continue;
      // f is a position inside the cell from 0 to 1, so the quad covers just the occupied part. In
      // a grid of 8 columns, column 2 with f = 0.5 gives X = -1 + 2.5 * 2 / 8 = -0.375 and U = 2.5
      // / 8 = 0.3125.
      auto X = [&](float f) { return -1.0f + (static_cast<float>(j) + f) * 2.0f / columns; };
      auto Y = [&](float f) { return -1.0f + (static_cast<float>(i) + f) * 2.0f / rows; };
      auto U = [&](float f) { return (static_cast<float>(j) + f) / columns; };
      // V runs against Y: row 0 lies at Y = -1, the bottom of the screen, where V is 1.
      auto V = [&](float f) { return 1.0f - (static_cast<float>(i) + f) / rows; };
      // The quad lies at the nearest depth of the cell's content, but never in front of the
      // range's near distance. The cascade clear relies on this when it compares the quad with the
      // depth buffer.
      const float z = camera.GetProjectedDepth(std::max(cell.mNear, near));
      const float quad[20] = {X(cell.mX0), Y(cell.mY0), z, U(cell.mX0), V(cell.mY0),
                              X(cell.mX0), Y(cell.mY1), z, U(cell.mX0), V(cell.mY1),
                              X(cell.mX1), Y(cell.mY1), z, U(cell.mX1), V(cell.mY1),
                              X(cell.mX1), Y(cell.mY0), z, U(cell.mX1), V(cell.mY0)};
      std::memcpy(out + 20 * written, quad, sizeof quad);
      ++written;
    }
  }
  return written;
}

// count must be the number of cells overlapping the range, as the caller gets it from CountCells
// with the same distances: the draw later covers all 4 * count vertices. Null means no cell
// overlaps or no vertex memory was left, and the caller then drops the map.
R7VertexArray* BuildShadowCellQuads(int32_t count, const ShadowGridResult& result, Camera& camera, float near,
                                    float far) {
  if (count <= 0) return nullptr;
  DynamicDrawData::Handout handout;
  auto* vertices = static_cast<float*>(
      DynamicDrawData::GetVertices(handout, kQuadVertexFormat, 4 * count, DynamicDrawData::eIndex_SharedQuads));
  if (!vertices) return nullptr;
  WriteShadowCellQuads(vertices, count, result, camera, near, far);
  return handout.mpVertexArray;
}

// Records the mark, apply and cascade-clear draws into the passes made by AddShadowApplyPasses,
// which must have run first. Maps that turn out to shade nothing are switched off here, before the
// render thread draws their views.
void FinishSceneShadows(RenderContext& context, ShadowFrameState& state, bool highQuality) {
  RenderView* main = state.mpMainView;
  if (!main) return;
  Scene* scene = main->GetScene()->GetScene();
  Camera* camera = scene->GetActiveCamera();
  LinearHeap* heap = main->GetHeap();
  EffectParameterMask commonMask;
  for (int32_t id : {Sampler_sDepthBufferMap, Sampler_sLinearDepthMap, Sampler_sGBuffer0Map, Sampler_sGBuffer1Map,
                     Sampler_sRandomLookup})
    commonMask.Set(static_cast<R7EffectParameterType>(id));
  EffectParameterTable* common = heap->NewObject<EffectParameterTable>();
  if (common && common->Init(heap, commonMask)) {
    common->SetRenderTarget(Sampler_sDepthBufferMap, eRenderTargetID_DepthBuffer);
    common->SetRenderTarget(Sampler_sLinearDepthMap, eRenderTargetID_LinearDepth);
    common->SetRenderTarget(Sampler_sGBuffer0Map, eRenderTargetID_GBuffer0);
    common->SetRenderTarget(Sampler_sGBuffer1Map, eRenderTargetID_GBuffer1);
    common->SetTexture(Sampler_sRandomLookup, StaticRenderResources::GetRandomLookupTexture());
  }
  uint32_t options = 0;
  if (RenderDevice::HasCapability(RenderDevice::eCap_HardwareShadowDepth)) options |= kOptionHardwareShadows;
  if (scene->mbFXSharpShadowsEnabled) options |= kOptionSharpShadows;

  // No map is read before this wait; the loop below uses each map's grid result, distances and
  // matrices.
  WaitForShadowJobs(state.mJobs);

  int32_t applied = 0;
  LightInstance* previousLight = nullptr;
  for (ShadowMap* map = state.mpFirst; map; map = map->mpNext) {
    RenderPass* pass = map->mpApplyPass;
    // A light in none of the scene's light sets lights no object, and stencil
    // bit 7 would hold whatever an earlier light left there: its shadow is
    // not applied at all.
    if (!pass || !camera || !LightInAnySet(scene, map->mpLight)) {
      SwitchOff(*map);
      continue;
    }
    int32_t n = 0;
    R7VertexArray* quads = nullptr;
    const bool fullScreen = map->mpGridResult == nullptr;
    if (!fullScreen) {
      n = map->mpGridResult->CountCells(map->mNear, map->mFar);
      quads = BuildShadowCellQuads(n, *map->mpGridResult, *camera, map->mNear, map->mFar);
    }
    // A map with a grid result but no quads has nothing to shade. A map without a grid result is
    // different: it is applied to the whole screen.
    if (!fullScreen && !quads) {
      SwitchOff(*map);
      continue;
    }
    // Consecutive maps of one light share a single mark, so a light's cascades must be neighbours
    // in the list. Marking again between them would bring back the bit 7 that a cascade clear has
    // removed. The light is remembered only after the checks above, so if its first map is
    // dropped, the next one still makes the mark.
    if (map->mpLight != previousLight) {
      MarkShadowLightStencil(pass, scene, map->mpLight, map->mMaxDistanceDepth, camera);
      previousLight = map->mpLight;
    }
    ShadowApplyParams params;
    params.mpCamera = camera;
    params.mShadowMatrix = map->mShadowMatrix;
    // The matrix stays zero for every light type except eGoboShadows.
    std::fill(params.mGoboMatrix, params.mGoboMatrix + 6, 0.0f);
    if (map->mpLight->mLightType.mLightType == LightType::eGoboShadows) {
      const LightInstance& l = *map->mpLight;
      TextureTransformParams t;
      t.mTranslate = l.mSpotTextureTranslate;
      t.mScale = l.mSpotTextureScale;
      t.mScaleOrigin = Vector2(0.5f, 0.5f);
      t.mShear = l.mSpotTextureShear;
      t.mShearOrigin = l.mSpotTextureShearOrigin;
      t.mRotate = l.mSpotTextureRotate;
      t.mRotateOrigin = l.mSpotTextureRotateOrigin;
      BuildTextureTransform(params.mGoboMatrix, t);
    }
    params.mLightDirection = map->mLightDirection;
    params.mMapRect = ShadowMapRect{map->mAllocation.mX, map->mAllocation.mY, map->mAllocation.mWidth,
                                    map->mAllocation.mHeight};
    params.mLightIntensity = map->mpLight->mIntensity;
    params.mMapSize = static_cast<float>(map->mMapSize);

    pass->AddInputTarget(context, eRenderTargetID_LinearDepth);
    pass->AddInputTarget(context, eRenderTargetID_GBuffer0);
    // A map with no target of its own still gets its apply draw; the sShadowMap parameter is then
    // left out below as well.
    if (map->mAllocation.mTarget >= 0) pass->AddInputTarget(context, map->mAllocation.mTarget);

    auto record = [&](RenderInst* inst) {
      if (fullScreen) {
        DrawFullscreenQuad(heap, inst);
      } else {
        inst->mpVertexArray = quads;
        // Each quad is two triangles over four vertices, indexed by the shared quad indices. Three
        // cells give 6 triangles and a last vertex of 11.
        inst->AddDrawRange(heap, kTriangleList, 0, static_cast<uint32_t>(2 * n), 1);
        inst->SetDrawCounts(0, static_cast<uint32_t>(4 * n - 1));
      }
    };
    RenderInst* inst = NewOrderedInst(pass);
    if (!inst) continue;
    record(inst);
    inst->mRenderState = map->mApplyState;
    inst->mpEffect = ResolveEffect(map->mApplyEffect, options);
    inst->mpDebugName =
        FormatFrameString(heap, "Apply Shadow \"%s\"", map->mpLight->GetAgentName().AsString().c_str());
    if (common) inst->mChain.Push(heap, common);
    EffectParameterMask mask;
    mask.Set(BufferShadow);
    if (map->mAllocation.mTarget >= 0) mask.Set(Sampler_sShadowMap);
    if (map->mpGoboTexture) mask.Set(Sampler_sProjectedMap);
    if (EffectParameterTable* table = EffectParameterTable::Create(inst->mChain, heap, mask)) {
      if (float* block = table->GetBlock(BufferShadow)) PackShadowParameters(block, params);
      if (map->mAllocation.mTarget >= 0) table->SetRenderTarget(Sampler_sShadowMap, map->mAllocation.mTarget);
      if (map->mpGoboTexture) table->SetTexture(Sampler_sProjectedMap, map->mpGoboTexture);
    }
    // Counted only once the apply draw exists; maps dropped earlier do not keep the clear pass
    // from running.
    ++applied;

    if (map->mbClearCascadeStencil) {
      // Clears bit 7 at or beyond this cascade's near distance, so the nearer
      // cascades drawn after it do not shade those pixels again.
      RenderInst* clear = NewOrderedInst(pass);
      if (!clear) continue;
      record(clear);
      // Starting from the apply state keeps its stencil test, and the same quads are drawn again.
      // Colour writes go off, and the write mask spares the light-set bits.
      R7RenderStateBlock s = map->mApplyState;
      s.SetField(Field::eColorWriteEnable, 0);
      s.SetField(Field::eStencilWriteMask, 0x80);
      s.SetField(Field::eStencilPass, kStencilZero);
      s.SetField(Field::eZEnable, 1);
      s.SetField(Field::eZFunc, kCompareLessEqual);
      clear->mRenderState = s;
      clear->mpEffect = ResolveEffect(eEffect_FX_Null, 0);
      clear->mpDebugName = "Clear Cascade Stencil";
      // "FX_Null" takes the quad's depth from its vertices when the first
      // camera value is 1 (the marks give 0 and a depth of their own).
      EffectParameterMask cameraMask;
      cameraMask.Set(BufferCamera);
      EffectParameterTable* table = EffectParameterTable::Create(clear->mChain, heap, cameraMask);
      if (float* block = table ? table->GetBlock(BufferCamera) : nullptr) {
        std::memset(block, 0, sizeof(float) * kBufferCameraFloats);
        block[0] = 1.0f;
      }
    }
  }
  // The separate clear is needed only when no shadow was applied, for example when every map was
  // switched off. A single recorded apply draw disables it.
  if (highQuality && state.mpClearPass) state.mpClearPass->SetEnabled(applied == 0);
}
