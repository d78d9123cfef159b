// The scratch stack operations: each finds the calling thread's record through
// its per-thread block and works on it without a lock.
#include "core/ScratchStack.h"

#include <cstring>

#include "core/MainHeap.h"

namespace {

// Buffers are tagged as graphics memory: the render layer is their main user.
constexpr AllocType kBufferTag = eGraphicsAlloc;

}  // namespace

bool ScratchStack::Create(int32_t size) {
  ScratchStack* stack = GetCurrent();
  return stack && CreateRecord(*stack, size);
}

bool ScratchStack::CreateRecord(ScratchStack& stack, int32_t size) {
  if (stack.mpBuffer || size <= 0) return false;
  void* buffer = MainHeap::AllocTagged(kBufferTag, static_cast<size_t>(size), kBufferAlignment);
  if (!buffer) return false;  // the capacity stays 0
  stack.mpBuffer = static_cast<uint8_t*>(buffer);
  stack.mCapacity = static_cast<uint32_t>(size);
  stack.mMark = 0;
  stack.mbLocked = 0;
  return true;
}

bool ScratchStack::CreateMain() { return Create(static_cast<int32_t>(kMainThreadSize)); }

void ScratchStack::Destroy() {
  if (ScratchStack* stack = GetCurrent()) DestroyRecord(*stack);
}

void ScratchStack::DestroyRecord(ScratchStack& stack) {
  MainHeap::Free(stack.mpBuffer);
  stack.mpBuffer = nullptr;
  stack.mCapacity = 0;
  stack.mMark = 0;
  stack.mbLocked = 0;
}

uint32_t ScratchStack::GetCapacity() {
  ScratchStack* stack = GetCurrent();
  return stack ? stack->mCapacity : 0;
}

void* ScratchStack::LockTop() {
  ScratchStack* stack = GetCurrent();
  // A second lock would let two writers share the free space and the inner
  // Unlock would release the outer writer's lock: refuse it.
  if (!stack || !stack->mpBuffer || stack->mbLocked || stack->mMark > stack->mCapacity) return nullptr;
  stack->mbLocked = 1;
  return stack->mpBuffer + stack->mMark;
}

void ScratchStack::Unlock() {
  if (ScratchStack* stack = GetCurrent()) stack->mbLocked = 0;
}

bool ScratchStack::IsLocked() {
  ScratchStack* stack = GetCurrent();
  return stack && stack->mbLocked;
}

void ScratchStack::AddCounterB(uint32_t bytes) {
  if (ScratchStack* stack = GetCurrent()) stack->mCounterB += bytes;
}

uint32_t ScratchStack::TakeCounterA() {
  ScratchStack* stack = GetCurrent();
  if (!stack) return 0;
  const uint32_t value = stack->mCounterA;
  stack->mCounterA = 0;
  return value;
}

uint32_t ScratchStack::TakeCounterB() {
  ScratchStack* stack = GetCurrent();
  if (!stack) return 0;
  const uint32_t value = stack->mCounterB;
  stack->mCounterB = 0;
  return value;
}
