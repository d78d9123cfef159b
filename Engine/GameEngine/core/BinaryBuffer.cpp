/*
 * Keeps the byte pointer and the size in step: Allocate and SetData both go through Clear and
 * store a new size only once a block has been obtained. Copies are made by SetData, which fills
 * the new block before it drops the old one, while Allocate frees first and so needs less memory
 * at its peak.
 */
#include "core/BinaryBuffer.h"

#include "core/MainHeap.h"

BinaryBuffer::BinaryBuffer() : mDataSize(0), mpData(nullptr) {}

// Both members are set first because SetData calls Clear, which frees whatever mpData holds.
BinaryBuffer::BinaryBuffer(const BinaryBuffer& other) : mDataSize(0), mpData(nullptr) {
  SetData(other.mDataSize, other.mpData);
}

BinaryBuffer& BinaryBuffer::operator=(const BinaryBuffer& other) {
  if (this != &other) SetData(other.mDataSize, other.mpData);
  return *this;
}

BinaryBuffer::~BinaryBuffer() { Clear(); }

void BinaryBuffer::Clear() {
  MainHeap::Free(mpData);
  mpData = nullptr;
  mDataSize = 0;
}

bool BinaryBuffer::Allocate(int32_t size) {
  Clear();
  void* data = AllocateBytes(size);
  if (data == nullptr) return false;
  memset(data, 0, static_cast<size_t>(size));
  mpData = data;
  mDataSize = size;
  return true;
}

void* BinaryBuffer::AllocateBytes(int32_t size) {
  return MainHeap::AllocTagged(eErrorAlloc, static_cast<size_t>(size), kAlignment);
}

bool BinaryBuffer::SetData(int32_t size, const void* source) {
  // Zero empties the buffer and succeeds; a negative size empties it and answers false. Neither
  // reaches the cast to size_t, where -1 would become a huge count.
  if (size <= 0) {
    Clear();
    return size == 0;
  }
  // The new bytes are filled before the old ones are freed, so a source that
  // lies inside this buffer's own bytes stays readable.
  void* data = AllocateBytes(size);
  if (data != nullptr) {
    if (source != nullptr) memcpy(data, source, static_cast<size_t>(size));
    else memset(data, 0, static_cast<size_t>(size));
  }
  Clear();
  if (data == nullptr) return false;
  mpData = data;
  mDataSize = size;
  return true;
}
