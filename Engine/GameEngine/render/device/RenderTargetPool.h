// RenderTargetPool: temporary render targets (the intermediate surfaces of
// views and passes) kept for reuse instead of made per frame. A released
// target waits on the free list and is deleted once it has not been asked
// for during 10 frames.
//
// Ownership: the pool owns its entries and their textures; Detach hands one
// over to the caller. Threads: the thread that executes frames for acquire,
// release, detach, recycle and purge; Return from any thread (under the
// render thread's shared lock); the frame number is the main loop's.
#pragma once

#include <cstdint>

class R7Texture;

enum eRenderTargetUsage : int32_t {
  eRenderTargetUsage_Unused = -1,
  eRenderTargetUsage_Default = 0, eRenderTargetUsage_RGBA8 = 1, eRenderTargetUsage_sRGBA8 = 2,
  eRenderTargetUsage_RGB565 = 3, eRenderTargetUsage_RGBA16F = 4, eRenderTargetUsage_RGBA32F = 5,
  eRenderTargetUsage_RG16F = 7, eRenderTargetUsage_ShadowMap16 = 11, eRenderTargetUsage_ShadowMap24 = 12,
  eRenderTargetUsage_Depth = 13, eRenderTargetUsage_DepthStencil = 14, eRenderTargetUsage_WriteOnlyDepthStencil = 15,
  eRenderTargetUsage_LinearDepth = 16,
};

struct PooledRenderTarget {
  PooledRenderTarget* mpPrev = nullptr;
  PooledRenderTarget* mpNext = nullptr;
  R7Texture* mpTexture = nullptr;
  int32_t mUsage = 0;
  int32_t mFrame = 0;            // the main loop's frame number when last acquired
};

class RenderTargetPool {
 public:
  static constexpr int32_t kPurgeAge = 10;

  static R7Texture* Acquire(int32_t usage, int32_t width, int32_t height, int32_t mipCount);  // null on failure
  static bool Release(R7Texture* texture);                 // true when it was in use
  static PooledRenderTarget* Detach(R7Texture* texture);   // the caller owns the entry; null when absent
  static void Return(PooledRenderTarget* entry);           // any thread
  static void Recycle();                                   // once per executed frame
  static void Clear();                                     // device creation and reset
  static void Preallocate(int32_t usage, int32_t width, int32_t height, int32_t mipCount);
  static void DebugDump();                                 // one console line per free target
  static int32_t GetFreeCount();
  static int32_t GetInUseCount();
};

bool IsRenderTargetUsageCompatible(int32_t requested, int32_t available);
const char* GetRenderTargetUsageName(int32_t usage);       // "Unknown" for a usage without one
