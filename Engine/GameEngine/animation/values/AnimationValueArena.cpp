// AnimationValueArena (AnimationValueArena.h).
#include "animation/values/AnimationValueArena.h"

namespace {

// n rounded up to a multiple of `step` (a power of two), in 64 bits so that
// no count from a file wraps.
uint64_t RoundUp(uint64_t n, uint64_t step) { return (n + step - 1) & ~(step - 1); }

}  // namespace

void* AnimationValueArena::Allocate(uint32_t bytes) {
  const uint64_t end = static_cast<uint64_t>(mUsed) + RoundUp(bytes, 4);
  if (!mpBase || end > mSize) return nullptr;
  void* at = mpBase + mUsed;
  mUsed = static_cast<uint32_t>(end);
  return at;
}

void AnimationValueArena::Reserve(uint32_t bytes) {
  const uint64_t end = static_cast<uint64_t>(mUsed) + RoundUp(bytes, 4);
  mUsed = end > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(end);
}

void AnimationValueArena::Align32() {
  const uint64_t end = RoundUp(mUsed, 32);
  mUsed = end > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(end);
}
