// RenderFrame: the description of one frame that the main thread records in
// a frame slot and the render thread executes.
//
// Provisional: the frame graph (scenes, views, passes, render instances) is
// not built; a frame clears the back buffer black and the game viewport to
// the background colour, and answers that it drew, so the device presents.
//
// Ownership: made in its slot's LinearHeap; gone when the slot is rewound.
// Threads: the main thread fills it, the render thread executes it.
#pragma once

#include <cstdint>

class LinearHeap;
class RenderFrameUpdateList;

class RenderFrame {
 public:
  RenderFrame(LinearHeap* heap, RenderFrameUpdateList* updates) : mpHeap(heap), mpUpdateList(updates) {}

  void CreateFrameParameters() {}                  // the frame's parameter buffers come with the graph
  bool Execute(uint64_t stamp);                    // true when it drew (the device then presents)

  LinearHeap* GetHeap() const { return mpHeap; }
  RenderFrameUpdateList* GetUpdateList() const { return mpUpdateList; }

 private:
  LinearHeap* mpHeap;
  RenderFrameUpdateList* mpUpdateList;
};
