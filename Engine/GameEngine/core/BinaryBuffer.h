// BinaryBuffer: an owned block of bytes that serialises as a 32-bit
// little-endian byte count followed by the raw bytes (shader code, texture
// side data ...).
//
// Ownership: the buffer owns its bytes (main heap, 32-byte aligned); copies
// copy them. Threads: one thread at a time; nothing here locks or throws.
// Failures: a failed allocation leaves the buffer empty and is answered
// (false, or 3 from serialisation).
#pragma once

#include <cstdint>
#include <cstring>

class BinaryBuffer {
 public:
  static constexpr size_t kAlignment = 32;          // alignment of the bytes

  BinaryBuffer();                                   // no data, size 0
  BinaryBuffer(const BinaryBuffer& other);          // a copy of the other's bytes (empty if that fails)
  BinaryBuffer& operator=(const BinaryBuffer& other);  // the same, replacing this buffer's bytes
  ~BinaryBuffer();                                  // frees the bytes

  void Clear();                                     // frees the bytes; data null, size 0
  bool SetData(int32_t size, const void* source);   // size bytes copied from source, or zeroed when null
  void* GetData() const { return mpData; }          // the bytes, or null
  int32_t GetSize() const { return mDataSize; }     // the byte count

  // The body of the serialise operation (id 74) over a stream that offers
  // SerializeUInt32(uint32_t*), Serialize(void*, uint32_t) and Advance(uint32_t).
  // reading says the direction. Answers 1 done, 0 failed (a stored count that is
  // not a valid size), 3 when the bytes could not be allocated (the stream is
  // then moved past them and the buffer is left empty).
  template <class Stream>
  int32_t Serialize(Stream& stream, bool reading);

  int32_t mDataSize;                                // the byte count

 private:
  bool Allocate(int32_t size);                      // replaces the bytes with size zeroed bytes
  static void* AllocateBytes(int32_t size);         // a block from the main heap, or null

  void* mpData;                                     // the bytes (not a described member)
};

template <class Stream>
int32_t BinaryBuffer::Serialize(Stream& stream, bool reading) {
  uint32_t size = static_cast<uint32_t>(mDataSize);
  stream.SerializeUInt32(&size);
  if (reading) {
    Clear();
    // A stored count of 2^31 or more is no valid size: nothing is read.
    if (size > 0x7FFFFFFFu) return 0;
    if (size > 0 && !Allocate(static_cast<int32_t>(size))) {
      stream.Advance(size);
      return 3;
    }
  }
  if (mDataSize > 0) stream.Serialize(mpData, static_cast<uint32_t>(mDataSize));
  return 1;
}
