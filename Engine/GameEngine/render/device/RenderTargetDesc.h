// RenderTargetDesc: the fixed render targets of the engine (ids 0..30): the
// usage (pixel format class) each is made with, whether it is kept for the
// whole frame, its clear values and its size relative to the frame. Ids above
// 30 name custom targets made at run time; -1 means no target.
//
// Threads: written on the main thread at start-up and when the effect quality
// changes; read on the main thread while frames are built.
#pragma once

#include <cstdint>

enum eRenderTargetID : int32_t {
  eRenderTargetID_Unknown = -1,
  eRenderTargetID_BackBuffer = 0, eRenderTargetID_BackBufferHDR, eRenderTargetID_BackBufferRGBM,
  eRenderTargetID_DepthBuffer, eRenderTargetID_GBuffer0, eRenderTargetID_GBuffer1, eRenderTargetID_Velocity,
  eRenderTargetID_LinearDepth, eRenderTargetID_LinearDepthExtruded, eRenderTargetID_Occlusion,
  eRenderTargetID_BackBufferQuarter, eRenderTargetID_DepthBufferQuarter, eRenderTargetID_LinearDepthQuarter,
  eRenderTargetID_OutlineSrc, eRenderTargetID_OutlineSrcQuarter, eRenderTargetID_Outline,
  eRenderTargetID_OutlineBlur1x, eRenderTargetID_OutlineBlur2x, eRenderTargetID_OutlineBlur3x,
  eRenderTargetID_BrushOffset, eRenderTargetID_GlowBlur1x, eRenderTargetID_GlowBlur2x, eRenderTargetID_GlowBlur3x,
  eRenderTargetID_GlowBlur4x, eRenderTargetID_DepthOfField, eRenderTargetID_DofBlur1x, eRenderTargetID_DofBlur2x,
  eRenderTargetID_DofBlur3x, eRenderTargetID_RadialBlur, eRenderTargetID_SMAA_Edges, eRenderTargetID_SMAA_Blend,
  eRenderTargetID_Count,
};

struct RenderTargetDesc {
  const char* mName;
  int32_t mUsage;            // eRenderTargetUsage_
  int32_t mKept;             // 1: used across the frame; 0: a working target of the post effects
  float mClearColor[4];
  float mClearDepth;
  int32_t mClearStencil;
  float mWidthScale;
  float mHeightScale;

  void GetSize(int32_t width, int32_t height, int32_t mip, int32_t& outWidth, int32_t& outHeight) const;
};

void BuildRenderTargetDescs(int32_t quality);               // 0 high, 1 low
const RenderTargetDesc& GetRenderTargetDesc(int32_t id);   // id 0..30 (not checked)
