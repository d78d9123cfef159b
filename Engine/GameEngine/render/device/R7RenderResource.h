// R7RenderResource: the base of every engine object that owns device objects
// (textures, fonts, buffers, vertex arrays, effects, parameter buffers).
//
// It gives three services: a registry of the live resources, so that a device
// reset can release and restore their device objects; byte accounting per
// memory category, which the object cache reads to decide evictions; and
// deferred destruction: a resource destroyed on the main thread is deleted on
// the render thread only once a frame with a higher stamp runs than both its
// last use and the newest frame built before its release, so no frame still
// in flight can draw from freed memory.
//
// Lists of the registry: 0 live, 1 created during a release pass, 2 waiting
// for deletion, 3 destroyed on another thread and not yet seen by the main
// thread. Each list has its own lock; no code holds two list locks at once
// except a release walk, which holds list 0's lock while a callback may take
// list 1's (in that order only).
//
// Ownership: a resource belongs to its owner until Destroy; from then on the
// registry deletes it. The registry lives from InitRegistry to
// ShutdownRegistry; a resource that outlives it is detached, logged and no
// longer counted.
// Threads: Destroy from any thread (its effect depends on the thread's kind);
// the release and restore walks and ProcessOffThreadDestroys on the main
// thread; DeleteQueued on the thread that executes frames.
#pragma once

#include <atomic>
#include <cstdint>

class R7RenderResource {
 public:
  enum MemoryCategory : int32_t {
    eMemory_Unknown = 0,
    eMemory_RenderTarget = 1,
    eMemory_DiffuseTexture = 2,
    eMemory_NormalmapTexture = 3,
    eMemory_LightmapTexture = 4,
    eMemory_DetailTexture = 5,
    eMemory_AOTexture = 6,
    eMemory_FontTexture = 7,
    eMemory_ParticleTexture = 8,
    eMemory_MiscTexture = 9,
    eMemory_StaticMesh = 10,
    eMemory_TextMesh = 11,
    eMemory_DynamicMesh = 12,
    eMemory_ParticleMesh = 13,
    eMemory_Effect = 14,
    eMemory_EffectParameter = 15,
  };
  static constexpr int32_t kCategoryCount = 16;
  static constexpr int32_t kNoList = -1;
  enum : int32_t { eList_Live = 0, eList_CreatedDuringRelease = 1, eList_Deferred = 2, eList_OffThread = 3 };
  static constexpr uint32_t kFlag_DestroyRequested = 1u;

  R7RenderResource();                                   // registers it (list 0, or 1 during a release pass)
  virtual ~R7RenderResource();                          // unregisters, uncounts, drops its queued uploads
  R7RenderResource(const R7RenderResource&) = delete;
  R7RenderResource& operator=(const R7RenderResource&) = delete;

  virtual void OnDestroy() {}                           // once, on the main thread, when destruction is asked
  virtual void ReleaseDeviceObjects() {}                // before a device reset
  virtual void RestoreDeviceObjects() {}                // after it

  // --- Life ------------------------------------------------------------------------------
  static void Destroy(R7RenderResource* resource);      // the one way to destroy; null ignored
  static void Delete(R7RenderResource* resource);       // delete now; null ignored
  void MarkDestroyedAndNotify();                        // flag bit 0, then OnDestroy
  void HoldForBuiltFrames();                            // main thread: stamp at least the newest frame built

  // --- Frame stamps ------------------------------------------------------------------------
  static void MarkUsed(R7RenderResource* resource);     // stamp of the frame being filled; null ignored
  static void SetFrameStamp(R7RenderResource* resource, uint64_t stamp);  // null ignored; inline below
  uint64_t GetFrameStamp() const { return mFrameStamp.load(std::memory_order_relaxed); }

  // --- Memory accounting -------------------------------------------------------------------
  void SetMemoryCategory(int32_t category);             // moves the size between counters
  void SetSize(uint32_t bytes);
  void AddSize(uint32_t bytes);
  int32_t GetMemoryCategory() const { return mMemoryCategory; }
  uint32_t GetSize() const { return mSize; }
  static uint32_t GetTotalMemory();                     // 0 without the registry
  static uint32_t GetCategoryMemory(int32_t category);  // 0 without the registry or out of range
  static const char* GetMemoryCategoryName(int32_t category);  // "Unknown" for values outside 0..15

  // --- Registry-wide passes -------------------------------------------------------------------
  static bool InitRegistry();                           // once, before any resource; true when made now (RenderHooks.h)
  static void ShutdownRegistry();                       // detaches and logs leftovers, frees the registry
  static bool HasRegistry();
  static void ProcessOffThreadDestroys();               // main thread: list 3 -> OnDestroy -> list 2
  static void DeleteQueued(uint64_t stamp);             // deletes list 2 entries stamped below `stamp`
  static void ReleaseAllDeviceObjects();                // main thread, before a device reset
  static void RestoreAllDeviceObjects();                // main thread, after it
  static int32_t GetListCount(int32_t list);            // entries on a registry list (0 without one)

  int32_t GetListId() const { return mListId; }
  uint32_t GetFlags() const { return mFlags.load(std::memory_order_acquire); }

 private:
  friend struct RenderResourceRegistry;
  friend struct RenderResourceList;
  template <class> friend struct CountedList;
  void Count(int64_t bytes);                            // total and category, locked additions

  R7RenderResource* mpPrev = nullptr;
  R7RenderResource* mpNext = nullptr;
  std::atomic<uint64_t> mFrameStamp{0};
  int32_t mMemoryCategory = eMemory_Unknown;
  int32_t mListId = kNoList;
  uint32_t mSize = 0;
  std::atomic<uint32_t> mFlags{0};
};

// Called for every buffer of every drawn mesh each frame: kept inline.
inline void R7RenderResource::SetFrameStamp(R7RenderResource* resource, uint64_t stamp) {
  if (resource) resource->mFrameStamp.store(stamp, std::memory_order_relaxed);
}
