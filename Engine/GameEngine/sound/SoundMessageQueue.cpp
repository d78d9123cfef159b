/*
 * Passes filled buffers between two threads by swapping pointers. One atomic word decides which
 * side may swap next: Flush sets it, Take clears it. Dispatch runs handlers over the buffer Take
 * returned.
 */
#include "sound/SoundMessageQueue.h"

#include <utility>

#include "sound/SoundMessageHandlerTable.h"

SoundMessageQueue::SoundMessageQueue(uint32_t capacity)
    : mBuffers{SoundMessageBuffer(capacity), SoundMessageBuffer(capacity), SoundMessageBuffer(capacity)},
      mpWrite(&mBuffers[0]),
      mpRead(&mBuffers[1]),
      mpHandOff(&mBuffers[2]),
      mPending(nullptr) {}

bool SoundMessageQueue::Flush() {
  if (mPending.load(std::memory_order_acquire) != nullptr) return false;
  if (mpWrite->IsEmpty()) return true;
  // The swap must precede the exchange, since a non-null word lets the consumer move mpHandOff. A
  // first Flush leaves buffer 2 for writing and buffer 0 handed off.
  std::swap(mpWrite, mpHandOff);
  mPending.exchange(mpHandOff, std::memory_order_acq_rel);
  // The consumer let go of this buffer before it cleared the pending word.
  mpWrite->Reset();
  return true;
}

const SoundMessageBuffer* SoundMessageQueue::Take() {
  if (mPending.load(std::memory_order_acquire) == nullptr) return nullptr;
  std::swap(mpRead, mpHandOff);
  mPending.exchange(nullptr, std::memory_order_acq_rel);
  return mpRead;
}

bool SoundMessageQueue::Dispatch(const SoundMessageHandlerTable& table, const std::atomic<bool>* stop) {
  const SoundMessageBuffer* buffer = Take();
  if (buffer == nullptr) return false;
  Symbol kind;
  const uint8_t* cursor = nullptr;
  while ((stop == nullptr || !stop->load(std::memory_order_acquire)) && buffer->NextMessage(kind, cursor))
    table.Call(kind, cursor);
  return true;
}
