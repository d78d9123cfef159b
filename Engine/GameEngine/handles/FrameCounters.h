// FrameCounters: the engine frame number that handle records stamp as their
// last use, the render frame number that rendering code stamps on the objects
// it draws with, and the preload batch number of the asynchronous loads.
//
// The engine loop raises the engine frame number once per frame; its render
// step raises the render frame number once per scene frame it records (and
// once per frame spent waiting for a device reset). The preload batch number
// starts at 1; every scene open or add advances it by one, a script by any
// amount.
//
// Ownership: process-wide values. Threads: written on the main thread; read
// anywhere (a stale read only shifts an age by one frame). The engine frame
// number is atomic: the render thread ages pooled render targets by it while
// the main thread moves on to the next frame.
#pragma once

#include <atomic>
#include <cstdint>

namespace FrameCounters {

extern std::atomic<int32_t> gEngineFrameNumber;  // the engine frame number; 0 at start
extern uint32_t gRenderFrameNumber;   // the render frame number; 0 at start
extern int32_t gPreloadBatchNumber;   // the current preload batch; 1 at start

inline int32_t GetEngineFrameNumber() { return gEngineFrameNumber.load(std::memory_order_relaxed); }  // current engine frame
inline void AdvanceEngineFrame() { gEngineFrameNumber.fetch_add(1, std::memory_order_relaxed); }     // one engine frame later
inline uint32_t GetRenderFrameNumber() { return gRenderFrameNumber; }      // current render frame
inline void AdvanceRenderFrame() { ++gRenderFrameNumber; }                 // one render frame later
inline int32_t GetPreloadBatchNumber() { return gPreloadBatchNumber; }     // current preload batch
inline void AdvancePreloadBatch(int32_t count) {                           // count batches later (wraps)
  gPreloadBatchNumber = static_cast<int32_t>(static_cast<uint32_t>(gPreloadBatchNumber) + static_cast<uint32_t>(count));
}

}  // namespace FrameCounters
