// ContainerCompression: zlib behind the container chunk codecs.
#include "resources/ContainerCompression.h"

#include <zlib.h>

#include <cstring>

#include "core/MainHeap.h"
#include "core/ScratchStack.h"

namespace {

// Working memory of one deflate call. zlib asks for a handful of blocks at
// init (state, window, hash chains, pending buffer) and frees them at the end,
// so blocks are only ever released all at once: from the scratch stack by
// rewinding it, from the heap by freeing the blocks listed here.
struct DeflateArena {
  static constexpr int kMaxHeapBlocks = 16;  // deflate makes about five
  void* mHeapBlocks[kMaxHeapBlocks] = {};
  int mHeapCount = 0;

  static voidpf Alloc(voidpf opaque, uInt items, uInt size) {
    DeflateArena* arena = static_cast<DeflateArena*>(opaque);
    const size_t bytes = static_cast<size_t>(items) * size;
    if (void* block = ScratchStack::Alloc(bytes, 16)) return block;
    if (arena->mHeapCount == kMaxHeapBlocks) return Z_NULL;
    void* block = MainHeap::Alloc(bytes, 16);
    if (block) arena->mHeapBlocks[arena->mHeapCount++] = block;
    return block;
  }
  static void Free(voidpf, voidpf) {}  // all at once, in ReleaseAll

  void ReleaseAll() {
    for (int i = 0; i < mHeapCount; ++i) MainHeap::Free(mHeapBlocks[i]);
    mHeapCount = 0;
  }
};

voidpf HeapAlloc(voidpf, uInt items, uInt size) {
  return MainHeap::Alloc(static_cast<size_t>(items) * size, 16);
}
void HeapFree(voidpf, voidpf block) { MainHeap::Free(block); }

}  // namespace

bool CompressRawDeflate(void* destination, uint32_t& capacity, const void* source, uint32_t sourceLength) {
  const uint32_t mark = ScratchStack::GetMark();
  DeflateArena arena;
  z_stream stream;
  std::memset(&stream, 0, sizeof(stream));
  stream.zalloc = &DeflateArena::Alloc;
  stream.zfree = &DeflateArena::Free;
  stream.opaque = &arena;
  bool result = false;
  if (deflateInit2_(&stream, 1, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY, ZLIB_VERSION,
                    static_cast<int>(sizeof(z_stream))) == Z_OK) {
    stream.next_in = static_cast<Bytef*>(const_cast<void*>(source));
    stream.avail_in = sourceLength;
    stream.next_out = static_cast<Bytef*>(destination);
    stream.avail_out = capacity;
    const int status = deflate(&stream, Z_FINISH);
    const uint32_t produced = static_cast<uint32_t>(stream.total_out);
    result = deflateEnd(&stream) == Z_OK && status == Z_STREAM_END;
    if (result) capacity = produced;
  }
  arena.ReleaseAll();
  ScratchStack::SetMark(mark);
  return result;
}

bool InflateRaw(void* destination, uint32_t expectedLength, const void* source, uint32_t sourceLength) {
  z_stream stream;
  std::memset(&stream, 0, sizeof(stream));
  stream.zalloc = &HeapAlloc;
  stream.zfree = &HeapFree;
  if (inflateInit2(&stream, -15) != Z_OK) return false;
  stream.next_in = static_cast<Bytef*>(const_cast<void*>(source));
  stream.avail_in = sourceLength;
  stream.next_out = static_cast<Bytef*>(destination);
  stream.avail_out = expectedLength;
  const int status = inflate(&stream, Z_FINISH);
  const bool result = status == Z_STREAM_END && stream.total_out == expectedLength;
  inflateEnd(&stream);
  return result;
}
