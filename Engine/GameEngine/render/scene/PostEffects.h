// PostEffects: what the scene render driver asks of the post-effect chain:
// rows of the post-effect table added to a view by number (each row first
// pulls in the rows that produce its inputs), the colour row with its
// depth-of-field blur, and the row that ends the chain.
//
// Threads: the main thread, while a frame is recorded.
#pragma once

#include <cstdint>

class RenderContext;
class RenderView;

struct PostEffectOptions {
  uint32_t mFeatureFlags = 0;            // the effect's variant bits
  uint32_t mMask = 0;                    // all-of pass-kind mask of the added passes
  bool mbLastPassToBackBuffer = false;   // the row writes the final image
  bool mbReserved = false;
  bool mbNestedView = false;             // the passes go to a nested view of their own
};

// Adds the passes of `row` to the view; false when nothing could be added
// (row -1, an effect that is not available, a producer that failed).
bool ApplyPostEffect(RenderView* view, RenderContext& context, int32_t row, const PostEffectOptions& options);
// The depth-of-field blur row when it is on, then the colour row 0.
bool ApplyFinalColorPostEffect(RenderView* view, RenderContext& context, bool lastPassToBackBuffer);
// The row that ends the chain: 19 copy, 18 FXAA or 17 SMAA.
int32_t GetFinalPostEffect();
