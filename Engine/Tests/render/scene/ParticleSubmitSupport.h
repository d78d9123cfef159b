// Submits a particle bucket for a frame as the frame driver does and runs
// the deferred callbacks once its jobs are done.
#pragma once

#include "render/scene/RenderFrame.h"
#include "render/scene/RenderObjectHooks.h"
#include "render/scene/Shadows.h"
#include "simulation/ParticleBucket.h"

namespace particledraw {

inline void SubmitBucket(ParticleBucket& bucket, RenderFrame* frame, float dt) {
  ShadowJobQueue jobs(frame->GetHeap());
  jobs.Reset();
  RenderObjectSubmitContext context;
  context.mpFrame = frame;
  context.mpShadowJobs = &jobs;
  context.mFrameTime = dt;
  bucket.RenderFrame(&context);
  jobs.Finish();
}

}  // namespace particledraw
