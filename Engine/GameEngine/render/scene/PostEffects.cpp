// Post effects: the row table and the building of the post chain's passes.
#include "render/scene/PostEffects.h"

#include <algorithm>

#include "D3D9/D3D9.h"
#include "handles/HandleObjectInfo.h"
#include "render/device/EffectParameterTable.h"
#include "render/device/R7EffectBinary.h"
#include "render/device/R7EffectManager.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderTargetDesc.h"
#include "render/device/StaticRenderResources.h"
#include "render/scene/RenderFrameHeap.h"
#include "render/scene/RenderScene.h"
#include "render/scene/RenderView.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

// --- Rows ----------------------------------------------------------------------------------------

PostEffectRow::PostEffectRow()
    : mEffectType(eEffect_Count), mDepthTarget(-1), mInputCount(0), mOutputCount(0), mClearColor{0, 0, 0, 0},
      mClearDepth(1.0f), mClearStencil(0), mbClearColor(0), mbClearDepth(0), mbClearStencil(0),
      mbResolveBeforeFirstPass(1), mbResolveBeforeLaterPasses(1) {
  // -1 stands for no target and no producer. A row left in this state has the type eEffect_Count,
  // which ApplyPostEffect refuses.
  std::fill(mProducers, mProducers + kMaxInputs, -1);
  std::fill(mInputs, mInputs + kMaxInputs, -1);
  std::fill(mOutputs, mOutputs + kMaxOutputs, -1);
}

// The target and its producer share one index, so both arrays must be filled together. An input
// beyond kMaxInputs is dropped without notice.
void PostEffectRow::AddInput(int32_t target, int32_t producer) {
  if (mInputCount >= kMaxInputs) return;
  mInputs[mInputCount] = target;
  mProducers[mInputCount] = producer;
  ++mInputCount;
}

// Outputs beyond kMaxOutputs are dropped in the same silent way.
void PostEffectRow::AddOutput(int32_t target) {
  if (mOutputCount >= kMaxOutputs) return;
  mOutputs[mOutputCount++] = target;
}

namespace {

// The one table shared by all functions here. Until BuildPostEffectTable has run it holds default
// rows, which cannot be applied. A rebuild overwrites the rows in place, so pointers from
// GetPostEffectRow stay valid but may then show other contents.
PostEffectRow gRows[kPostEffectRowCount];

// Render-state values as the state block stores them.
constexpr uint32_t kCullNone = 0;
constexpr uint32_t kCompareNotEqual = 5, kCompareAlways = 7;
constexpr uint32_t kStencilKeep = 0, kStencilReplace = 2;

// One row of the table: effect, inputs (target, producer), outputs, depth.
struct RowSource {
  int32_t mEffect;
  struct Input {
    int32_t mTarget;
    // Index of the row that makes the target, or -1 to have it looked up once the table is filled.
    int32_t mProducer;
  } mInputs[5];
  int32_t mInputCount;
  int32_t mOutput;
  int32_t mDepth;
};

}  // namespace

void BuildPostEffectTable(int32_t quality) {
  // The target descriptions come first because the producer lookup at the end of this function
  // reads their mKept flag.
  BuildRenderTargetDescs(quality);
  // The scene's colour: RGBM-packed at high quality, half floats at low.
  const int32_t S = quality == 0 ? eRenderTargetID_BackBufferRGBM : eRenderTargetID_BackBufferHDR;
  constexpr int32_t kNo = -1;
  // A row's position is its identity: the producer numbers, the gRows[...] adjustments below and
  // the callers' row indices all count from 0 in this order. Inserting or moving a row means
  // renumbering them. Producers are spelled out where several rows write one target: rows 2 and 3
  // both write GlowBlur1x, and row 4 names 2, so the extra blur of row 3 is not drawn on its
  // account.
  const RowSource kSources[kPostEffectRowCount] = {
      {eEffect_FX_PostColor, {{S, kNo}, {eRenderTargetID_RadialBlur, 13}}, 2, eRenderTargetID_BackBuffer,
       eRenderTargetID_DepthBuffer},
      {eEffect_FX_Glow,
       {{S, kNo}, {eRenderTargetID_GlowBlur1x, 2}, {eRenderTargetID_GlowBlur2x, 4}, {eRenderTargetID_GlowBlur3x, 5},
        {eRenderTargetID_GlowBlur4x, 6}},
       5, S, eRenderTargetID_DepthBuffer},
      {eEffect_FX_GlowPrepare, {{S, kNo}, {eRenderTargetID_GBuffer0, kNo}}, 2, eRenderTargetID_GlowBlur1x, kNo},
      {eEffect_FX_GaussianBlur, {{eRenderTargetID_GlowBlur1x, 2}}, 1, eRenderTargetID_GlowBlur1x, kNo},
      {eEffect_FX_GaussianBlur, {{eRenderTargetID_GlowBlur1x, 2}}, 1, eRenderTargetID_GlowBlur2x, kNo},
      {eEffect_FX_GaussianBlur, {{eRenderTargetID_GlowBlur2x, 4}}, 1, eRenderTargetID_GlowBlur3x, kNo},
      {eEffect_FX_GaussianBlur, {{eRenderTargetID_GlowBlur3x, 5}}, 1, eRenderTargetID_GlowBlur4x, kNo},
      {eEffect_FX_DepthOfFieldPrepare, {{S, kNo}}, 1, eRenderTargetID_DepthOfField, kNo},
      {eEffect_FX_DepthOfFieldPrepare, {{S, kNo}}, 1, eRenderTargetID_DofBlur1x, kNo},
      {eEffect_FX_GaussianBlur, {{eRenderTargetID_DepthOfField, 7}}, 1, eRenderTargetID_DofBlur1x, kNo},
      {eEffect_FX_GaussianBlur, {{eRenderTargetID_DofBlur1x, 8}}, 1, eRenderTargetID_DofBlur1x, kNo},
      {eEffect_FX_GaussianBlur, {{eRenderTargetID_DofBlur1x, 9}}, 1, eRenderTargetID_DofBlur2x, kNo},
      {eEffect_FX_GaussianBlur, {{eRenderTargetID_DofBlur2x, 11}}, 1, eRenderTargetID_DofBlur3x, kNo},
      {eEffect_FX_RadialBlur, {{S, kNo}}, 1, eRenderTargetID_RadialBlur, kNo},
      {eEffect_FX_MotionBlur, {{S, kNo}, {eRenderTargetID_Velocity, kNo}}, 2, S, kNo},
      {eEffect_FX_SMAA_EdgeDetect, {{eRenderTargetID_BackBuffer, kNo}}, 1, eRenderTargetID_SMAA_Edges,
       eRenderTargetID_DepthBuffer},
      {eEffect_FX_SMAA_BlendWeight, {{eRenderTargetID_SMAA_Edges, 15}}, 1, eRenderTargetID_SMAA_Blend,
       eRenderTargetID_DepthBuffer},
      {eEffect_FX_SMAA_Final, {{eRenderTargetID_BackBuffer, kNo}, {eRenderTargetID_SMAA_Blend, 16}}, 2,
       eRenderTargetID_BackBuffer, kNo},
      {eEffect_FX_FXAA, {{eRenderTargetID_BackBuffer, kNo}}, 1, eRenderTargetID_BackBuffer, kNo},
      {eEffect_FX_Copy, {{eRenderTargetID_BackBuffer, kNo}}, 1, eRenderTargetID_BackBuffer, kNo},
      {eEffect_FX_CreateLinearDepth, {{eRenderTargetID_DepthBuffer, kNo}}, 1, eRenderTargetID_LinearDepth,
       eRenderTargetID_DepthBuffer},
      {eEffect_FX_CreateBufferRGBM, {{eRenderTargetID_BackBufferHDR, kNo}}, 1, eRenderTargetID_BackBufferRGBM,
       eRenderTargetID_DepthBuffer},
      {eEffect_FX_OcclusionFilter, {{eRenderTargetID_Occlusion, kNo}}, 1, eRenderTargetID_Occlusion,
       eRenderTargetID_DepthBuffer},
      {eEffect_FX_CreateOutlineSrc, {}, 0, eRenderTargetID_OutlineSrc, eRenderTargetID_DepthBuffer},
      {eEffect_FX_CreateOutlineSrcQuarter, {{eRenderTargetID_OutlineSrc, 23}}, 1, eRenderTargetID_OutlineSrcQuarter,
       kNo},
      {eEffect_FX_CreateOutlineSrcQuarter, {{S, kNo}}, 1, eRenderTargetID_OutlineSrcQuarter, kNo},
      {eEffect_FX_CreateOutline, {{S, kNo}, {eRenderTargetID_OutlineSrcQuarter, 24}}, 2, eRenderTargetID_Outline,
       kNo},
      {eEffect_FX_GaussianBlur_Outline, {{eRenderTargetID_Outline, 26}}, 1, eRenderTargetID_OutlineBlur1x, kNo},
      {eEffect_FX_GaussianBlur_Outline, {{eRenderTargetID_OutlineBlur1x, 27}}, 1, eRenderTargetID_OutlineBlur2x,
       kNo},
      {eEffect_FX_BlurUp, {{eRenderTargetID_Outline, 26}, {eRenderTargetID_OutlineBlur1x, 30}}, 2,
       eRenderTargetID_Outline, kNo},
      {eEffect_FX_BlurUp, {{eRenderTargetID_OutlineBlur1x, 27}, {eRenderTargetID_OutlineBlur2x, 28}}, 2,
       eRenderTargetID_OutlineBlur1x, kNo},
      {eEffect_FX_BrushOutline, {{eRenderTargetID_Outline, 26}}, 1, eRenderTargetID_BrushOffset,
       eRenderTargetID_DepthBuffer},
      {eEffect_FX_BrushOutline_Simple, {{eRenderTargetID_Outline, 26}, {S, kNo}}, 2, S, eRenderTargetID_DepthBuffer},
      {eEffect_FX_BrushOffsetApply, {{S, kNo}, {eRenderTargetID_BrushOffset, 31}}, 2, S,
       eRenderTargetID_DepthBuffer},
      {eEffect_FX_BrushOutlineBlurPrepare,
       {{S, kNo}, {eRenderTargetID_Outline, 26}, {eRenderTargetID_LinearDepth, kNo}}, 3, S,
       eRenderTargetID_DepthBuffer},
      {eEffect_FX_BrushOutlineBlur, {{S, kNo}, {eRenderTargetID_Outline, 26}, {eRenderTargetID_LinearDepth, kNo}},
       3, S, eRenderTargetID_DepthBuffer},
      {eEffect_FX_DownSampleDepth, {{eRenderTargetID_DepthBuffer, kNo}}, 1, eRenderTargetID_DepthBufferQuarter,
       kNo},
      {eEffect_FX_LinearDownSampleDepth, {}, 0, eRenderTargetID_LinearDepthQuarter, kNo},
      {eEffect_FX_CompositeQuarter, {{S, kNo}, {eRenderTargetID_BackBufferQuarter, kNo}}, 2, S,
       eRenderTargetID_DepthBuffer},
  };

  for (int32_t i = 0; i < kPostEffectRowCount; ++i) {
    PostEffectRow& row = gRows[i];
    // Resetting the row first empties its input and output counts. Without it a second build,
    // after a quality change for instance, would append to the old entries until the arrays were
    // full.
    row = PostEffectRow();
    const RowSource& source = kSources[i];
    row.mEffectType = source.mEffect;
    for (int32_t k = 0; k < source.mInputCount; ++k) row.AddInput(source.mInputs[k].mTarget, source.mInputs[k].mProducer);
    row.AddOutput(source.mOutput);
    row.mDepthTarget = source.mDepth;
    // Full-screen quads are never culled.
    row.mRenderState.SetField(R7RenderStateBlock::eCullMode, kCullNone);
  }

  // SMAA's edge pass starts from clean targets and marks its pixels in the
  // stencil; the weight pass clears its colour.
  gRows[15].mbClearColor = gRows[15].mbClearDepth = gRows[15].mbClearStencil = 1;
  // These adjustments must follow the fill loop, which resets each row and would wipe them out.
  gRows[16].mbClearColor = 1;

  // The brush blur marks the pixels to blur in stencil bit 7, then blurs
  // only where that bit is set (and reads the colour it wrote in place).
  PostEffectRow& prepare = gRows[34];
  prepare.mbClearDepth = prepare.mbClearStencil = 1;
  // The clear sets bit 7 everywhere, and each pixel the prepare pass lets through replaces it with
  // the reference 0. The bit therefore survives only where that pass wrote no stencil, for
  // instance where its shader discards the pixel.
  prepare.mClearStencil = 128;
  prepare.mRenderState.SetField(R7RenderStateBlock::eStencilEnable, 1);
  prepare.mRenderState.SetField(R7RenderStateBlock::eStencilPass, kStencilReplace);
  prepare.mRenderState.SetField(R7RenderStateBlock::eStencilFunc, kCompareAlways);
  prepare.mRenderState.SetField(R7RenderStateBlock::eStencilRef, 0);
  prepare.mRenderState.SetField(R7RenderStateBlock::eStencilMask, 128);
  prepare.mRenderState.SetField(R7RenderStateBlock::eStencilWriteMask, 128);
  PostEffectRow& blur = gRows[35];
  blur.mRenderState.SetField(R7RenderStateBlock::eStencilEnable, 1);
  blur.mRenderState.SetField(R7RenderStateBlock::eStencilPass, kStencilKeep);
  // With reference 0 and mask 128 the test compares 0 with bit 7 alone, so it passes for a stencil
  // value of 128 and fails for 0. Keeping the stencil on a pass leaves the marks intact for any
  // later pass of the row.
  blur.mRenderState.SetField(R7RenderStateBlock::eStencilFunc, kCompareNotEqual);
  blur.mRenderState.SetField(R7RenderStateBlock::eStencilRef, 0);
  blur.mRenderState.SetField(R7RenderStateBlock::eStencilMask, 128);
  blur.mbResolveBeforeFirstPass = 0;

  // Inputs without a producer: the row that writes the target, unless the
  // scene passes do.
  for (int32_t i = 0; i < kPostEffectRowCount; ++i) {
    // This needs a second loop because the lookup searches the whole table, including rows after
    // this one. An input that still has -1 afterwards is read as it stands when the row is
    // applied.
    PostEffectRow& row = gRows[i];
    for (int32_t k = 0; k < row.mInputCount; ++k) {
      if (row.mProducers[k] == -1) row.mProducers[k] = FindPostEffectRowUsingTarget(i, row.mInputs[k]);
    }
  }
}

const PostEffectRow* GetPostEffectRow(int32_t row) {
  return row >= 0 && row < kPostEffectRowCount ? &gRows[row] : nullptr;
}

// Answers the first row in table order that has the target as its depth target or among its
// outputs. The row asking is left out, since one that reads and writes the same target, as the
// occlusion filter does, could otherwise become its own producer and recurse without end. Kept
// targets answer -1 because they do not depend on a post effect to be filled.
int32_t FindPostEffectRowUsingTarget(int32_t excludedRow, int32_t target) {
  if (target < 0) return -1;
  if (target < eRenderTargetID_Count && GetRenderTargetDesc(target).mKept) return -1;
  for (int32_t i = 0; i < kPostEffectRowCount; ++i) {
    if (i == excludedRow) continue;
    const PostEffectRow& row = gRows[i];
    if (row.mDepthTarget == target) return i;
    for (int32_t k = 0; k < row.mOutputCount; ++k) {
      if (row.mOutputs[k] == target) return i;
    }
  }
  return -1;
}

// --- Applying rows -------------------------------------------------------------------------------

namespace {

// The samplers through which post effects read fixed targets directly.
struct DirectRead {
  int32_t mTarget;
  int32_t mSampler;
};
// These reads go past the rows' input lists, so ApplyPostEffect does not run a producer for them.
// Whoever applies such an effect must see to it that the target has been written before.
constexpr DirectRead kDirectReads[] = {
    {eRenderTargetID_BackBuffer, Sampler_sRenderTargetMap},
    {eRenderTargetID_BackBufferHDR, Sampler_sRenderTargetHDRMap},
    {eRenderTargetID_DepthBuffer, Sampler_sDepthBufferMap},
    {eRenderTargetID_LinearDepth, Sampler_sLinearDepthMap},
    {eRenderTargetID_GBuffer0, Sampler_sGBuffer0Map},
    {eRenderTargetID_GBuffer1, Sampler_sGBuffer1Map},
    {eRenderTargetID_Occlusion, Sampler_sOcclusionMap},
    {eRenderTargetID_DofBlur1x, Sampler_sDofBlur1xMap},
    {eRenderTargetID_DofBlur2x, Sampler_sDofBlur2xMap},
    {eRenderTargetID_DofBlur3x, Sampler_sDofBlur3xMap},
};

constexpr uint32_t kSharpShadowsVariance = 0x800;   // "_SHARP"

// The effect of a row's type for the options' features at the current
// quality, its binary loaded when it is not; null when there is none.
R7HlslEffect_D3D* FindRowEffect(const PostEffectRow& row, uint32_t features, const RenderView* view) {
  Handle<R7EffectBinary> handle;
  R7EffectManager::GetEffectAtCurrentQuality(handle, row.mEffectType, features);
  HandleObjectInfo* info = handle.GetHandleObjectInfo();
  // No handle info means that the type has no effect at this quality with these features, and the
  // row then cannot be applied.
  if (!info) return nullptr;
  info->StampLastUsed();
  R7EffectBinary* binary = handle.Get();
  if (!binary) return nullptr;
  R7RenderResource::MarkUsed(binary);
  const Scene* scene = view->GetScene() ? view->GetScene()->GetScene() : nullptr;
  // A view without a scene gets the plain variant.
  const uint32_t variance = scene && scene->mbFXSharpShadowsEnabled ? kSharpShadowsVariance : 0;
  // Every effect the engine makes is the device's own kind.
  return static_cast<R7HlslEffect_D3D*>(binary->GetEffect(variance));
}

// Picks out the bound samplers by their kind, where 0 means unbound, so the parameter table is
// created for just those. The kinds must have been cleared before any binding.
EffectParameterMask SamplerMask(const EffectSamplerValue values[kEffectSamplerParameterCount]) {
  EffectParameterMask mask;
  for (int32_t k = 0; k < kEffectSamplerParameterCount; ++k) {
    if (values[k].mKind != 0) mask.Set(eEffectParameter_FirstSampler + k);
  }
  return mask;
}

// A sampler bound to a render target, kept alive until the pass is drawn.
void BindTarget(EffectSamplerValue values[kEffectSamplerParameterCount], int32_t sampler, int32_t target,
                RenderPass* pass, RenderContext& usage) {
  // The sampler is a parameter number, whereas the array starts at the first sampler, hence the
  // subtraction. Binding the same sampler again replaces the earlier value.
  EffectSamplerValue& value = values[sampler - eEffectParameter_FirstSampler];
  value.mKind = EffectParameterTable::eBinding_RenderTarget;
  value.mpTexture = nullptr;
  value.mRenderTarget = target;
  pass->AddInputTarget(usage, target);
}

bool IsSmaaRow(const PostEffectRow& row) {
  return row.mEffectType == eEffect_FX_SMAA_EdgeDetect || row.mEffectType == eEffect_FX_SMAA_BlendWeight ||
         row.mEffectType == eEffect_FX_SMAA_Final;
}

// The pass of effect pass p and its full-screen instance.
bool AddEffectPass(RenderView* target, RenderView* view, RenderContext& usage, const PostEffectRow& row,
                   const PostEffectOptions& options, R7HlslEffect_D3D* effect, int32_t p) {
  // Only the last pass can be sent to the back buffer. The passes before it still write the row's
  // outputs, because the next pass reads them from there. For an effect with a single pass, pass 0
  // is also the last.
  const bool last = p == effect->GetPassCount() - 1;
  RenderPassParams params;
  params.mAllOfMask = options.mMask;
  params.mKind = eRenderPass_None;
  if (options.mbLastPassToBackBuffer && last) {
    // The final image: the window's back buffer, cleared first.
    params.mbToBackBuffer = true;
    const Color background = RenderDevice::GetBackgroundColor();
    params.mClearColor[0] = background.r;
    params.mClearColor[1] = background.g;
    params.mClearColor[2] = background.b;
    params.mClearColor[3] = background.a;
    params.mbClearColor = params.mbClearDepth = params.mbClearStencil = true;
    params.mbClearOnRetarget = true;
  } else {
    // The row's own targets and clear settings apply to each of its passes that is not redirected
    // to the back buffer.
    for (int32_t k = 0; k < row.mOutputCount; ++k) params.mTargets.SetColor(k, row.mOutputs[k], 0);
    params.mTargets.SetDepth(row.mDepthTarget);
    std::copy(row.mClearColor, row.mClearColor + 4, params.mClearColor);
    params.mClearDepth = row.mClearDepth;
    params.mClearStencil = static_cast<int32_t>(row.mClearStencil);
    params.mbClearColor = row.mbClearColor != 0;
    params.mbClearDepth = row.mbClearDepth != 0;
    params.mbClearStencil = row.mbClearStencil != 0;
    params.mbClearOnRetarget = row.Clears();
  }
  params.mbOwnClearValues = true;
  // The first pass has a flag of its own because its inputs come from other rows or the scene,
  // while a later pass reads what was written just before it. Row 35 switches off only the first.
  params.mbResolveBefore = (p == 0 ? row.mbResolveBeforeFirstPass : row.mbResolveBeforeLaterPasses) != 0;
  params.mDepthBoundsMin = 0.0f;
  params.mDepthBoundsMax = 1.0f;
  params.mbEnabled = true;

  RenderPass* pass = target->AddPass(params, usage);
  if (!pass) return false;
  const char* name = R7EffectTypes::GetTypeInfo(row.mEffectType)->mpName;
  pass->SetName("Post Effect \"%s\", pass %d", name, p);

  // SMAA's passes bind their lookups themselves (DrawSmaaPass).
  const bool smaa = IsSmaaRow(row);
  EffectSamplerValue values[kEffectSamplerParameterCount];
  // The order of binding counts: lookup textures go in first, then the post inputs, then the
  // direct reads, and each can replace an earlier value in the same slot.
  SamplerValueArray::Clear(values);
  if (!smaa) StaticRenderResources::BindLookupTextures(values, effect->mNeededParameters);
  // A later pass reads what the pass before it wrote (resolved in between).
  int32_t first = 0;
  // Outputs take over the leading inputs, one for one, and the remaining inputs keep the row's
  // targets. In row 4, pass 0 reads GlowBlur1x, and a second pass would read GlowBlur2x, the row's
  // output, in the same slot. In the glow row only slot 0 is replaced, and the four blur levels
  // stay bound.
  if (p > 0) {
    for (; first < row.mOutputCount && first < row.mInputCount; ++first)
      BindTarget(values, Sampler_sPostInput0 + first, row.mOutputs[first], pass, usage);
  }
  for (int32_t k = first; k < row.mInputCount; ++k) BindTarget(values, Sampler_sPostInput0 + k, row.mInputs[k], pass, usage);
  for (const DirectRead& read : kDirectReads) {
    if (effect->mNeededParameters.Test(read.mSampler)) BindTarget(values, read.mSampler, read.mTarget, pass, usage);
  }
  if (smaa) {
    EffectParameterChain inputs;
    if (EffectParameterTable* table = EffectParameterTable::Create(inputs, view->GetHeap(), SamplerMask(values)))
      table->CopyValues(values);
    Handle<R7EffectBinary> binary;
    // Asks with the same type and features as FindRowEffect, because DrawSmaaPass takes the binary
    // and not the effect picked from it.
    R7EffectManager::GetEffectAtCurrentQuality(binary, row.mEffectType, options.mFeatureFlags);
    if (!StaticRenderResources::DrawSmaaPass(pass, binary, inputs, row.mRenderState, static_cast<int16_t>(p)))
      return false;
  } else {
    RenderInst* inst = pass->NewInst();
    if (!inst) return false;
    inst->mRenderState = row.mRenderState;
    DrawFullscreenQuad(view->GetHeap(), inst);
    inst->mpEffect = effect;
    inst->mPassIndex = p;
    EffectParameterTable* table = EffectParameterTable::Create(inst->mChain, view->GetHeap(), SamplerMask(values));
    if (table) table->CopyValues(values);
  }

  // Marking the outputs is what lets ApplyPostEffect skip this row when another one needs the same
  // target through the same context. A pass sent to the back buffer did not touch the row's
  // outputs, so it marks nothing.
  if (!params.mbToBackBuffer) {
    for (int32_t k = 0; k < row.mOutputCount; ++k) usage.MarkTargetUsed(row.mOutputs[k]);
  }
  return true;
}

}  // namespace

// Adds the passes of one row, after those of any producers it still needs. On false, passes added
// so far stay in the view: a producer may have been drawn even though the row itself was not.
bool ApplyPostEffect(RenderView* view, RenderContext& usage, int32_t rowIndex, const PostEffectOptions& options) {
  const PostEffectRow* row = GetPostEffectRow(rowIndex);
  if (!row || !view || row->mEffectType < 0 || row->mEffectType >= eEffect_Count) return false;
  R7HlslEffect_D3D* effect = FindRowEffect(*row, options.mFeatureFlags, view);
  if (!effect) return false;

  // Inputs not yet written this frame are made first. An input without a
  // producer is read as it stands (the scene passes wrote it, or nothing did).
  PostEffectOptions producerOptions;
  // Features and mask carry over to the producers, but the back-buffer and nested-view options do
  // not: a producer has to write its own target, and its passes go into the view itself.
  producerOptions.mFeatureFlags = options.mFeatureFlags;
  producerOptions.mMask = options.mMask;
  for (int32_t k = 0; k < row->mInputCount; ++k) {
    // An input that the chosen variant does not sample costs nothing. The final colour row lists
    // the radial blur, but row 13 runs for it only when the effect reads that sampler.
    if (!effect->mNeededParameters.Test(Sampler_sPostInput0 + k)) continue;
    if (usage.IsTargetUsed(row->mInputs[k]) || row->mProducers[k] < 0) continue;
    // The recursion ends at targets already marked as used and at inputs without a producer.
    // Nothing else stops it, so the table must not let unwritten targets depend on each other in a
    // circle.
    if (!ApplyPostEffect(view, usage, row->mProducers[k], producerOptions)) return false;
  }

  // The nested view joins the view after the producers' passes, so that it
  // draws after them: entered first, it would read targets not yet written.
  RenderView* target = view;
  if (options.mbNestedView) {
    // A nested view can only be created through the view's scene, so asking for one without a
    // scene fails, by then with the producers' passes already added.
    RenderView* nested = view->GetScene() ? view->GetScene()->CreateView(view->GetParams()) : nullptr;
    if (!nested || !view->AddSubView(nested)) return false;
    nested->SetName("Post Effect \"%s\"", R7EffectTypes::GetTypeInfo(row->mEffectType)->mpName);
    target = nested;
  }
  for (int32_t p = 0; p < effect->GetPassCount(); ++p) {
    if (!AddEffectPass(target, view, usage, *row, options, effect, p)) return false;
  }
  return true;
}

// One call can draw the whole glow chain, provided the effect samples all its inputs: row 2 makes
// GlowBlur1x, then rows 4, 5 and 6 each blur the level before. By the time row 4 runs, GlowBlur1x
// is marked as used, so row 2 is not repeated.
bool ApplyGlowPostEffect(RenderView* view, RenderContext& usage) {
  return ApplyPostEffect(view, usage, ePostEffect_Glow, PostEffectOptions());
}

// Turns the scene's and camera's settings into feature bits for the final colour effect. The
// depth-of-field row and its bit are returned apart, so that the caller can add the bit once the
// blur has been drawn. Both pointers may be null, and a null view gives no features.
uint32_t GetFinalColorFeatures(const RenderView* view, int32_t* dofRow, uint32_t* dofFeature) {
  if (dofRow) *dofRow = -1;
  if (dofFeature) *dofFeature = 0;
  const Scene* scene = view && view->GetScene() ? view->GetScene()->GetScene() : nullptr;
  const Camera* camera = view ? view->GetCamera() : nullptr;
  uint32_t features = 0;
  if (scene) {
    if (scene->mbFXTonemapEnabled) {
      features = 0x400000;   // _TONE
      if (scene->mFXTonemapType.mVal == EnumTonemapType::eTonemapType_Filmic) {
        // The filmic values contain the 0x400000 tone bit: 0x1400000 adds 0x1000000 for _FILM, and
        // 0x3400000 adds 0x2000000 for _TDOF as well. The tint is considered only for the other
        // tonemap types.
        features = scene->mbFXTonemapDOFEnabled ? 0x3400000 : 0x1400000;   // _FILM (+_TDOF)
      } else if (scene->mFXTonemapIntensity > 0.01f) {
        features = 0xC00000;   // _TONE + _TINT
      }
    }
    // Levels at white 1, black 0 and intensity 1 count as neutral, and the feature stays off even
    // when the setting is enabled.
    if (scene->mbFXLevelsEnabled && (scene->mFXLevelsWhitePoint != 1.0f || scene->mFXLevelsBlackPoint != 0.0f ||
                                     scene->mFXLevelsIntensity != 1.0f))
      features |= 0x100000;   // _LVL
  }
  if (camera && camera->mFXRadialBlurActive) features |= 0x200000;   // _RAD
  if (scene && scene->mbFXVignetteTintEnabled) features |= 0x4000000;   // _VIGN
  // The camera can switch depth of field on by itself, but a scene is required either way, since
  // the blur limits are read from it.
  const bool dof = scene && (scene->mbFXDOFEnabled || (camera && camera->mbDOFEnabled));
  if (dof && RenderDevice::IsFeatureEnabled(RenderDevice::eFeature_DOF)) {
    // The stronger of the near and far limits picks the blur row: limits of 0.2 and 0.5 give m =
    // 0.5, which selects the middle row and 0x10000000.
    const float m = std::max(scene->mFXDOFNearMax, scene->mFXDOFFarMax);
    const int32_t row = m < 0.33f ? ePostEffect_DofBlurNear : m < 0.66f ? ePostEffect_DofBlurMid : ePostEffect_DofBlurFar;
    if (dofRow) *dofRow = row;
    if (dofFeature) *dofFeature = row == ePostEffect_DofBlurNear ? 0x8000000 : row == ePostEffect_DofBlurMid ? 0x10000000 : 0x20000000;
  }
  return features;
}

bool ApplyFinalColorPostEffect(RenderView* view, RenderContext& usage, bool lastPassToBackBuffer) {
  int32_t dofRow = -1;
  uint32_t dofFeature = 0;
  PostEffectOptions options;
  options.mFeatureFlags = GetFinalColorFeatures(view, &dofRow, &dofFeature);
  // The blur is applied by hand first because the final colour row does not list the DofBlur
  // targets as inputs, so no producer would make them. If it fails, the bit stays off and the
  // image is built without depth of field.
  if (dofRow >= 0 && ApplyPostEffect(view, usage, dofRow, PostEffectOptions())) options.mFeatureFlags |= dofFeature;
  options.mbLastPassToBackBuffer = lastPassToBackBuffer;
  return ApplyPostEffect(view, usage, ePostEffect_PostColor, options);
}

int32_t GetFinalPostEffect(bool antiAliasing, int32_t antiAliasingType, int32_t quality) {
  if (!antiAliasing) return ePostEffect_Copy;
  // SMAA is left for type 0 at a quality other than 1; every other anti-aliased combination gets
  // FXAA.
  if (quality == 1 || antiAliasingType != 0) return ePostEffect_FXAA;
  return ePostEffect_SMAA_Final;
}

int32_t GetFinalPostEffect() {
  return GetFinalPostEffect(RenderDevice::GetFXAntiAliasing(), RenderDevice::GetFXAntiAliasingType(),
                            R7EffectManager::GetCurrentQuality());
}

// Sets only the geometry. The caller supplies the effect, pass index, render state and parameters,
// as AddEffectPass does. Two triangles of a fan share an edge and so cover the quad with four
// vertices.
bool DrawFullscreenQuad(LinearHeap* heap, RenderInst* inst) {
  if (!inst) return false;
  inst->mpVertexArray = StaticRenderResources::GetVertexArray(StaticRenderResources::eVertexArray_FullscreenQuad);
  return inst->AddDrawRange(heap, D3DPT_TRIANGLEFAN, 0, 2, 1);
}
