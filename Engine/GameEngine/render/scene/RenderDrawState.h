// RenderDrawState and RenderDrawContext: what the render thread keeps while
// it draws one frame's graph.
//
// RenderDrawState (one per RenderFrame::Execute): the stack of bound-target
// records that nested views push (four records: a top-level view and at most
// three levels of nested views below it), the binding cache handed to the
// effects, the frame's stamp, the depth bounds last set, and whether the
// back buffer was drawn into (then the frame is presented).
//
// RenderDrawContext (one per drawn pass): the frame's render-target table,
// the binding cache, the surface formats of the bound targets and the stamp.
//
// Threads: the render thread (or the main thread without multithreading).
#pragma once

#include <cstdint>

#include "render/device/EffectBindingCache.h"
#include "render/device/RenderTargets.h"

class FrameTargetTable;

struct RenderBoundTargets {
  RenderTargetIDSet mTargets;
  bool mbBackBuffer = false;
};

struct RenderDrawState {
  static constexpr int32_t kStackSize = 4;

  RenderBoundTargets mStack[kStackSize];
  int32_t mTop = 0;
  EffectBindingCache mBindingCache;              // handed to every pass's draw context
  uint64_t mStamp = 0;
  float mDepthBoundsMin = -1.0f;
  float mDepthBoundsMax = -1.0f;
  bool mbBackBufferDrawn = false;

  RenderBoundTargets& Top() { return mStack[mTop]; }
};

struct RenderDrawContext {
  FrameTargetTable* mpTargetTable = nullptr;
  EffectBindingCache* mpBindingCache = nullptr;
  int32_t mColorFormats[4] = {-1, -1, -1, -1};     // eSurface_Unknown when unbound
  int32_t mDepthFormat = -1;
  uint64_t mStamp = 0;
};
