// DataStream_Container: the reader of chunked container files, and the
// functions that recognise and query containers.
//
// A container file is plain ("KVCN": a size and the bytes), compressed in
// independent chunks ("KVCZ") or compressed and enciphered in chunks ("KVCE").
// Layout of the chunked forms (little-endian):
//   0   u32 magic        4   u32 chunk size C        8   u32 chunk count n
//   12  u64 offsets[n+1] (offset[i]: start of chunk i; offset[n]: the container's size)
//   8n+20  the stored chunks, in order, without gaps.
// A chunk stored with exactly C bytes is raw; shorter, it is raw DEFLATE that
// inflates to exactly C bytes. In "KVCE" every stored chunk is enciphered in
// 8-byte blocks from its start; its last (length mod 8) bytes stay plain. The
// data is always n × C bytes; the source's exact size is kept by the user.
//
// Container files come from disk and are untrusted: OpenContainer accepts a
// chunked header only when C <= 0xFFFFF, n <= 0xFFFFF, offset[0] = 8n + 20,
// every chunk is at most C bytes and lies after the one before it, and
// offset[n] lies within the source. The engine writes 64 KiB chunks, the size
// of a cache entry; other writers' larger chunks are read through blocks of
// their own instead of the cache. A chunk that does not decode to exactly C
// bytes fails the read; its bytes never count as read.
//
// DataStream_Container serves any byte range by decoding only the chunks it
// touches: whole chunks straight into the caller's buffer, partly used chunks
// through the thread's ContainerCache, the decodes of one read in parallel on
// the "CPU" thread pool. DataStreamContainerImpl is the state one opened
// container shares between its streams and the cache entries holding its
// chunks.
//
// Ownership: both are reference counted (atomic). Streams hold their
// implementation, the implementation holds the source stream. Implementations
// come from the "DataStreamContainerImpl" pool.
// Threads: a stream is read by one thread at a time; different streams over
// one implementation may be read from different threads at once. The
// implementation's lock guards its entry array and the read-stream switch.
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/DCArray.h"
#include "core/CriticalSection.h"
#include "resources/DataStream.h"

struct ContainerCacheEntry;
class DataStreamContainerImpl;
void PtrRefCountHook(DataStreamContainerImpl* impl, int delta);  // +1/-1; frees at 0

// The magic words: the four characters read as a big-endian number, stored
// as a little-endian u32 (so the bytes on disk are in reverse order).
constexpr uint32_t kContainerMagicPlain = 0x4B56434Eu;       // "KVCN"
constexpr uint32_t kContainerMagicCompressed = 0x4B56435Au;  // "KVCZ"
constexpr uint32_t kContainerMagicEnciphered = 0x4B564345u;  // "KVCE"

constexpr uint32_t kContainerChunkSize = 0x10000;     // what the engine writes
constexpr uint32_t kContainerMaxChunkSize = 0xFFFFF; // the largest a reader accepts
constexpr uint32_t kContainerMaxChunkCount = 0xFFFFF; // header limit of n
constexpr uint32_t kContainerPlainHeaderSize = 12;    // magic + u64 size

// Bytes before the first chunk of a chunked container of n chunks.
constexpr uint64_t ContainerHeaderSize(uint32_t chunkCount) { return 8ull * chunkCount + 20; }

class DataStreamContainerImpl {
 public:
  static void* operator new(size_t size) noexcept;   // "DataStreamContainerImpl" pool block
  static void operator delete(void* block, size_t size) noexcept;

  DataStreamContainerImpl(const Ptr<DataStream>& source, uint64_t containerOffset);
  ~DataStreamContainerImpl();

  Ptr<DataStream> GetReadStream();                    // the stream chunks are read from now
  bool LoadIntoMemory();                              // read stream := a full memory copy of the source
  void ReleaseMemory();                               // read stream := the source
  uint32_t GetChunkCount() const { return static_cast<uint32_t>(mChunkOffsets.GetSize()) - 1; }
  uint64_t GetStoredLength(uint32_t chunk) const { return mChunkOffsets[chunk + 1] - mChunkOffsets[chunk]; }
  void StreamOpened();                                // open-stream count + 1
  void StreamClosed();                                // - 1; at 0 the cache lets go of its chunks

  std::atomic<int32_t> mRefCount{0};
  std::atomic<int32_t> mOpenStreamCount{0};
  Ptr<DataStream> mpSource;                           // the stream the container was found in
  Ptr<DataStream> mpReadStream;                       // the source or its memory copy (under mLock)
  uint64_t mContainerOffset = 0;                      // where the container starts in the source
  uint32_t mDeviceClass = eDataStreamDevice_None;     // the source's (underlying) class
  uint32_t mChunkSize = 0;                            // C
  DCArray<uint64_t> mChunkOffsets;                    // n + 1 offsets, validated
  bool mbEnciphered = false;                          // "KVCE"
  DCArray<ContainerCacheEntry*> mCacheEntries;        // per chunk: the entry holding it decoded, or null
  CriticalSection mLock;                              // guards mCacheEntries and mpReadStream
};

class DataStream_Container : public DataStream {
 public:
  STREAM_POOL_ALLOCATION("DataStream_Container")
  DataStream_Container(const ResourceAddress& address, const Ptr<DataStreamContainerImpl>& impl,
                       const DataStreamWindow& window);
  ~DataStream_Container() override;

  bool Read(DataStreamOp& op) override;                                  // decodes the touched chunks
  bool Write(DataStreamOp& op) override;                                 // false, 0 bytes
  void GetInfo(DataStreamInfo& info) override;                           // n × C clipped; class 4
  Ptr<DataStream> GetSubStream(const SubStreamParams& params) override;  // same implementation, combined window
  bool Truncate(uint64_t newSize) override { return false; }

  DataStreamContainerImpl* GetImpl() const { return mpImpl.get(); }
  const DataStreamWindow& GetWindowRange() const { return mWindow; }

 private:
  Ptr<DataStreamContainerImpl> mpImpl;
  DataStreamWindow mWindow;  // offset 0, size 0: all
};

// Recognises a container at `offset` of `source`: a window of the source for
// "KVCN", a DataStream_Container for a valid "KVCZ"/"KVCE" header, null for
// anything else. *pSize (may be null) receives S for "KVCN" and offset[n] for
// the chunked forms.
Ptr<DataStream> OpenContainer(const Ptr<DataStream>& source, uint64_t offset, uint64_t* pSize);

// Queries on any stream; false (or the input) for streams that are not containers.
bool IsContainerEnciphered(const Ptr<DataStream>& stream);                       // "KVCE"
bool IsContainerCompressed(const Ptr<DataStream>& stream);                       // offset[n] < C × n
uint64_t EstimateStoredBytes(const Ptr<DataStream>& stream, uint64_t offset, uint64_t size);  // stored bytes behind a range
bool LoadContainerIntoMemory(const Ptr<DataStream>& stream);                     // chunks from a memory copy
bool ReleaseContainerMemory(const Ptr<DataStream>& stream);                      // chunks from the source again
