#include "sound/SoundMessageBuffer.h"

#include <cstring>

#include "core/MainHeap.h"

SoundMessageBuffer::SoundMessageBuffer(uint32_t capacity)
    : mpData(static_cast<uint8_t*>(MainHeap::Alloc(capacity ? capacity : 1, 4))),
      mCapacity(mpData ? capacity : 0),
      mLength(0) {}

SoundMessageBuffer::~SoundMessageBuffer() { MainHeap::Free(mpData); }

bool SoundMessageBuffer::HasRoomFor(uint32_t size) const {
  // In 64 bits: a payload size near 4 GiB must not wrap round to "fits".
  return uint64_t(mLength) + kHeaderSize + size <= mCapacity;
}

bool SoundMessageBuffer::Post(Symbol kind, const void* payload, uint32_t size) {
  if (!HasRoomFor(size) || (size != 0 && payload == nullptr)) return false;
  uint8_t* header = mpData + mLength;
  const uint64_t value = kind.GetCRC();
  std::memcpy(header, &value, sizeof value);
  std::memcpy(header + kSizeOffset, &size, sizeof size);
  // The last four header bytes carry nothing and are left as they are.
  if (size != 0) std::memcpy(header + kHeaderSize, payload, size);
  mLength += kHeaderSize + size;
  return true;
}

uint32_t SoundMessageBuffer::PayloadSize(const uint8_t* cursor) {
  uint32_t size;
  std::memcpy(&size, cursor - kHeaderSize + kSizeOffset, sizeof size);
  return size;
}

bool SoundMessageBuffer::NextMessage(Symbol& kind, const uint8_t*& cursor) const {
  uint64_t next;  // offset of the next header
  if (cursor == nullptr) {
    if (mLength < kHeaderSize) return false;
    next = 0;
  } else {
    next = uint64_t(cursor - mpData) + PayloadSize(cursor);
  }
  // The writer never leaves a partial message, so a header that starts
  // before the end is whole; the second test keeps a walk in bounds anyway.
  if (next >= mLength || next + kHeaderSize > mLength) return false;
  uint64_t value;
  std::memcpy(&value, mpData + next, sizeof value);
  kind = Symbol(value);
  cursor = mpData + next + kHeaderSize;
  return true;
}
