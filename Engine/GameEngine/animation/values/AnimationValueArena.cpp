// AnimationValueArena: the checked bump allocator over a key-data block.
#include "animation/values/AnimationValueArena.h"

#include "meta/MetaStream.h"

// Hands out key data from one block in four-byte steps, and tells a writing pass from a reading
// one.
void* AnimationValueArena::Allocate(uint32_t bytes) {
  if (!mpBase || mUsed > mSize) return nullptr;
  // Rounding in 64 bits keeps a request of 0xFFFFFFFF from wrapping to 0 and passing the test
  // below.
  const uint64_t taken = (static_cast<uint64_t>(bytes) + 3u) & ~uint64_t(3);
  if (taken > mSize - mUsed) return nullptr;
  uint8_t* at = mpBase + mUsed;
  mUsed += static_cast<uint32_t>(taken);
  return at;
}

bool AnimationValueArena::IsWriting() const {
  return mpStream && mpStream->GetMode() == MetaStream::eMode_Write;
}
