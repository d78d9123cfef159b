// RenderTargetDesc: the table of the 31 fixed render targets.
#include "render/device/RenderTargetDesc.h"

#include "render/device/SurfaceFormat.h"

namespace {

// Filled from kRows by BuildRenderTargetDescs and rewritten in place on each quality change.
RenderTargetDesc gDescs[eRenderTargetID_Count];

// The part of a description that differs between targets. Clear values shared by all of them are
// set in BuildRenderTargetDescs, and mScale applies to width and height alike.
struct Row {
  const char* mName;
  // A usage number, or one of the negative markers below, which are replaced before they reach a
  // RenderTargetDesc. As -1 is a marker here, a row cannot ask for eRenderTargetUsage_Unused.
  int32_t mUsage;
  int32_t mKept;
  float mClearAlpha;
  float mScale;
};

// Usage -1 marks the rows whose usage depends on the quality: single-channel
// float depth, 32-bit at quality 0 and 16-bit otherwise.
constexpr int32_t kDepthByQuality = -1;
// Usage 1 (8-bit colour) at quality 0, usage 9 (16-bit single float) otherwise.
constexpr int32_t kOutlineByQuality = -2;
// Indexed by target id, so the rows must stay in the order of eRenderTargetID. The size check
// catches extra rows but not missing or swapped ones.
constexpr Row kRows[eRenderTargetID_Count] = {
    {"eRenderTargetID_BackBuffer", 1, 1, 0, 1},
    {"eRenderTargetID_BackBufferHDR", 4, 1, 0, 1},
    {"eRenderTargetID_BackBufferRGBM", 1, 1, 0, 1},
    {"eRenderTargetID_DepthBuffer", 14, 1, 0, 1},
    {"eRenderTargetID_GBuffer0", 1, 1, 0, 1},
    {"eRenderTargetID_GBuffer1", 1, 1, 0, 1},
    {"eRenderTargetID_Velocity", 1, 1, 0, 1},
    {"eRenderTargetID_LinearDepth", kDepthByQuality, 1, 0, 1},
    {"eRenderTargetID_LinearDepthExtruded", kDepthByQuality, 0, 0, 1},
    {"eRenderTargetID_Occlusion", 1, 1, 0, 1},
    {"eRenderTargetID_BackBufferQuarter", 1, 1, 1, 0.5f},
    {"eRenderTargetID_DepthBufferQuarter", kDepthByQuality, 1, 0, 0.5f},
    {"eRenderTargetID_LinearDepthQuarter", kDepthByQuality, 1, 0, 0.5f},
    {"eRenderTargetID_OutlineSrc", 1, 0, 0, 1},
    {"eRenderTargetID_OutlineSrcQuarter", kOutlineByQuality, 0, 0, 0.5f},
    {"eRenderTargetID_Outline", 1, 0, 0, 0.5f},
    {"eRenderTargetID_OutlineBlur1x", 1, 0, 0, 0.25f},
    {"eRenderTargetID_OutlineBlur2x", 1, 0, 0, 0.125f},
    {"eRenderTargetID_OutlineBlur3x", 1, 0, 0, 0.0625f},
    {"eRenderTargetID_BrushOffset", 7, 0, 0, 1},
    {"eRenderTargetID_GlowBlur1x", 1, 0, 0, 0.5f},
    {"eRenderTargetID_GlowBlur2x", 4, 0, 0, 0.25f},
    {"eRenderTargetID_GlowBlur3x", 4, 0, 0, 0.125f},
    {"eRenderTargetID_GlowBlur4x", 4, 0, 0, 0.0625f},
    {"eRenderTargetID_DepthOfField", 1, 0, 0, 1},
    {"eRenderTargetID_DofBlur1x", 1, 0, 0, 0.5f},
    {"eRenderTargetID_DofBlur2x", 1, 0, 0, 0.25f},
    {"eRenderTargetID_DofBlur3x", 1, 0, 0, 0.125f},
    {"eRenderTargetID_RadialBlur", 1, 0, 0, 0.5f},
    {"eRenderTargetID_SMAA_Edges", 1, 0, 0, 1},
    {"eRenderTargetID_SMAA_Blend", 1, 0, 0, 1},
};

// Rows are filled before the effect system's first build, so a reader never
// sees an empty table.
const bool gBuiltAtStart = (BuildRenderTargetDescs(0), true);

}  // namespace

// Rewrites all entries from kRows, so it can be called again for each quality level. References
// from GetRenderTargetDesc stay valid across the call, but the usage behind them may change.
void BuildRenderTargetDescs(int32_t quality) {
  for (int32_t id = 0; id < eRenderTargetID_Count; ++id) {
    const Row& row = kRows[id];
    RenderTargetDesc& d = gDescs[id];
    d.mName = row.mName;
    // Example: LinearDepth is 10 at quality 0 and 9 at quality 1, OutlineSrcQuarter is 1 and then
    // 9, and BackBufferHDR stays 4 at both.
    d.mUsage = row.mUsage == kDepthByQuality ? (quality == 0 ? 10 : 9)
               : row.mUsage == kOutlineByQuality ? (quality == 0 ? 1 : 9)
                                                  : row.mUsage;
    d.mKept = row.mKept;
    d.mClearColor[0] = d.mClearColor[1] = d.mClearColor[2] = 0.0f;
    d.mClearColor[3] = row.mClearAlpha;
    d.mClearDepth = 1.0f;
    d.mClearStencil = 0;
    d.mWidthScale = d.mHeightScale = row.mScale;
  }
}

// The id indexes the table directly, so the caller must first rule out -1 and the custom ids above
// 30.
const RenderTargetDesc& GetRenderTargetDesc(int32_t id) { return gDescs[id]; }

void RenderTargetDesc::GetSize(int32_t width, int32_t height, int32_t mip, int32_t& outWidth, int32_t& outHeight) const {
  // The scale is applied first and the mip step works on the result. The cast drops the fraction:
  // a 1366x768 frame at scale 0.0625 gives 85.375 by 48, so 85x48 goes to GetMipSize.
  outWidth = static_cast<int32_t>(static_cast<float>(width) * mWidthScale);
  outHeight = static_cast<int32_t>(static_cast<float>(height) * mHeightScale);
  GetMipSize(outWidth, outHeight, mip);
}
