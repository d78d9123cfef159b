// RenderObjectSubmitContext: what a scene hands each of its render objects
// when it asks them to record their draws into the frame being built.
//
// Threads: the main thread, while a frame is recorded.
#pragma once

#include <cstdint>

class RenderContext;
class RenderFrame;
class ShadowJobQueue;

struct RenderObjectSubmitContext {
  RenderFrame* mpFrame = nullptr;
  ShadowJobQueue* mpShadowJobs = nullptr;   // the frame's deferred shadow-job completions
  RenderContext* mpContext = nullptr;
  uint64_t mFrameStamps = 0;
  float mFrameTime = 0.0f;                  // the game frame time in seconds
};
