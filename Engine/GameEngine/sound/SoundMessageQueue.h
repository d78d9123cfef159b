// SoundMessageQueue: hands whole SoundMessageBuffers from exactly one
// producer thread to exactly one consumer thread, without a lock.
//
// Three buffers of one capacity rotate between three roles: the producer
// posts into the write buffer, the consumer reads the read buffer, and the
// third (hand-off) is either published for the consumer or spare. The only
// shared variable is the pending word, which names the published buffer or
// is null. The producer touches the write and hand-off pointers only while it
// is null, the consumer the read and hand-off pointers only while it is not,
// so each pointer belongs to one side at a time and at most one published
// buffer waits. Flush's exchange releases the bytes written into the buffer
// it publishes; Take's exchange to null releases the buffer the consumer has
// finished with, which the producer then reuses (and resets) as its write
// buffer.
//
// The pending word is pointer-sized: a buffer's address in a 32-bit word
// could read as "nothing published" once cut.
//
// Ownership: the queue owns its three buffers, made in the constructor.
// Threads: GetWriteBuffer, IsWriteBufferEmpty and Flush on the producer's
// thread only; Take on the consumer's thread only; IsHandOffFree on either.
// Never allocates after construction, never locks, never throws.
#pragma once

#include <atomic>
#include <cstdint>

#include "sound/SoundMessageBuffer.h"

class SoundMessageHandlerTable;

// Bytes per buffer of the sound system's three queues. The frame queue's
// buffer is the budget of one sound frame's messages: the main thread posts
// a frame only while the previous one has been taken.
inline constexpr uint32_t kSoundFrameQueueBytes = 65536;      // main to audio, the frame's changes
inline constexpr uint32_t kSoundImmediateQueueBytes = 1024;   // main to audio, commands and queries
inline constexpr uint32_t kSoundToMainQueueBytes = 65536;     // audio to main, replies

class SoundMessageQueue {
 public:
  explicit SoundMessageQueue(uint32_t capacity);   // three buffers of that capacity
  SoundMessageQueue(const SoundMessageQueue&) = delete;
  SoundMessageQueue& operator=(const SoundMessageQueue&) = delete;

  SoundMessageBuffer& GetWriteBuffer() { return *mpWrite; }  // producer
  bool IsWriteBufferEmpty() const { return mpWrite->IsEmpty(); }  // producer
  bool IsHandOffFree() const { return mPending.load(std::memory_order_acquire) == nullptr; }  // either side

  // Producer: publishes the write buffer. False, with nothing changed, while
  // an earlier buffer still waits (the messages stay for a later flush);
  // true without publishing when the write buffer is empty.
  bool Flush();
  // Consumer: the published buffer, now the read buffer, or null when none
  // waits. It stays readable until the consumer's next Take.
  const SoundMessageBuffer* Take();
  // Consumer: Take, then call the table's handler of every message's kind in
  // order (kinds without a handler are skipped). False when nothing was taken.
  // With `stop`, no further message is handled once it reads true (the rest
  // of the buffer is dropped).
  bool Dispatch(const SoundMessageHandlerTable& table, const std::atomic<bool>* stop = nullptr);

  uint32_t GetCapacity() const { return mBuffers[0].GetCapacity(); }
  // The three buffers in construction order (write, read, hand-off at the
  // start): lets tests follow the rotation.
  const SoundMessageBuffer& GetBuffer(int32_t index) const { return mBuffers[index]; }

 private:
  SoundMessageBuffer mBuffers[3];
  SoundMessageBuffer* mpWrite;                       // producer's
  SoundMessageBuffer* mpRead;                        // consumer's
  SoundMessageBuffer* mpHandOff;                     // producer's while pending is null, else consumer's
  std::atomic<SoundMessageBuffer*> mPending;         // the published buffer, or null
};
