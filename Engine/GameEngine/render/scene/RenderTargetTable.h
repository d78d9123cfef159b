// RenderTargetTable: one frame's render targets by id (the 31 fixed targets,
// then the frame's custom targets) with their sizes, clear values and use
// counts. The render thread makes a target's surface when a pass first binds
// it (from the render-target pool), resolves it when a pass is done writing
// it (the written surface becomes the readable one, so the next writer gets a
// fresh surface while readers see the previous content), and gives the
// surfaces back to the pool after the target's last use.
//
// Provisional: read-back requests of targets are not built; EndFrame only
// releases the surfaces.
//
// Ownership: the entries live in the frame heap; the surfaces are the pool's.
// Threads: built on the main thread at frame finish, used by the render thread.
#pragma once

#include <cstdint>

#include "render/device/RenderTargets.h"

class LinearHeap;
class R7Texture;
class RenderTargetUsage;

struct RenderTargetTableEntry {
  int32_t mId = -1;
  R7Texture* mpCurrent = nullptr;     // the surface being written
  R7Texture* mpReadable = nullptr;    // the surface last resolved
  int32_t mUsage = 0;                 // eRenderTargetUsage_
  int32_t mWidth = 0;
  int32_t mHeight = 0;
  int32_t mUses = 0;
  float mClearColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float mClearDepth = 1.0f;
  int32_t mClearStencil = 0;
};

class RenderTargetTable {
 public:
  // One entry per fixed id and per current custom target, with its use count.
  bool Build(LinearHeap* heap, const RenderTargetUsage& usage);
  int32_t GetCount() const { return mCount; }
  RenderTargetTableEntry* GetEntry(int32_t id) { return id >= 0 && id < mCount ? &mpEntries[id] : nullptr; }
  // The texture a reader sees: the readable surface, else the current one.
  R7Texture* GetTexture(int32_t id);

  // Makes the set's missing surfaces and enters them in the binding record;
  // the clear values recorded for the last colour target and the depth
  // target go into `clear`; the formats of the bound surfaces into the
  // arrays (eSurface_Unknown where none).
  void BindSet(const RenderTargetIDSet& set, RenderSurfaceRef& binding, RenderClear& clear, int32_t colorFormats[4],
               int32_t& depthFormat);
  void Resolve(int32_t id);                       // ids -1 and beyond the table are ignored
  void ReleaseUse(int32_t id);                    // one use less; the last gives the surfaces back
  void ReleaseSet(const RenderTargetIDSet& set);
  void EndFrame();                                // every surface back; the table empty

 private:
  static void ReleaseSurfaces(RenderTargetTableEntry& entry);

  RenderTargetTableEntry* mpEntries = nullptr;
  int32_t mCount = 0;
};
