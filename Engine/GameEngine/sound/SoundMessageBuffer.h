// SoundMessageBuffer: one block of messages between the main thread and the
// audio thread.
//
// A message is a 16-byte header {kind Symbol as 64 bits, payload size as an
// unsigned 32-bit count, 4 bytes that carry nothing} followed by the payload.
// Messages follow each other without gaps or rounding, so a header or a
// payload may start at any byte address: readers copy fields out (memcpy)
// and never cast the bytes to a wider type.
//
// Ownership: the buffer owns its data block (main heap, 4-byte aligned),
// allocated once by the constructor and freed by the destructor.
// Threads: one thread at a time; SoundMessageQueue hands a whole buffer from
// its producer to its consumer. Never allocates after construction, never
// locks, never throws.
#pragma once

#include <cstdint>

#include "core/Symbol.h"

class SoundMessageBuffer {
 public:
  static constexpr uint32_t kHeaderSize = 16;       // kind, size, 4 unused bytes
  static constexpr uint32_t kSizeOffset = 8;        // payload size within the header

  explicit SoundMessageBuffer(uint32_t capacity);   // capacity 0 when the block could not be had
  ~SoundMessageBuffer();
  SoundMessageBuffer(const SoundMessageBuffer&) = delete;
  SoundMessageBuffer& operator=(const SoundMessageBuffer&) = delete;

  // Appends one message; false (and nothing written) when the header and
  // payload do not fit. A buffer filled to exactly its capacity is accepted.
  [[nodiscard]] bool Post(Symbol kind, const void* payload, uint32_t size);
  bool HasRoomFor(uint32_t size) const;             // a payload of that size would fit now
  void Reset() { mLength = 0; }                     // drops every message
  bool IsEmpty() const { return mLength == 0; }

  // Walks the messages. Start with a null cursor; each true answer puts the
  // message's kind in `kind` and moves the cursor to its payload. False at
  // the end (or at once when fewer than 16 bytes are in use).
  bool NextMessage(Symbol& kind, const uint8_t*& cursor) const;
  static uint32_t PayloadSize(const uint8_t* cursor);  // the size stored 8 bytes before the payload

  uint32_t GetCapacity() const { return mCapacity; }
  uint32_t GetLength() const { return mLength; }
  const uint8_t* GetData() const { return mpData; }

 private:
  uint8_t* mpData;
  uint32_t mCapacity;
  uint32_t mLength;
};
