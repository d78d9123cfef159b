// DataStream: the engine's byte stream. Every file, archive entry, bundle
// range, container file, memory block and network body flows through it.
//
// A stream has no position: every read and write names its byte offset, so
// windows of one stream can be used side by side. Besides the destructor, the
// virtual operations are the synchronous Read and Write, GetInfo (size and
// device class), CopyToStream, GetSubStream (cut a window), Append
// (concatenate), Truncate, and the asynchronous ReadAsync, WriteAsync and
// CopyAsync. The defaults here serve every kind that does not override them.
//
// This header also holds the records streams exchange, DataStreamWindow (the
// offset-and-size window rules shared by every windowed kind), the two kinds
// built from other streams (DataStreamSubStream, DataStreamAppendStream) and
// DataStreamCursor (field-by-field reading and writing of file formats).
//
// Ownership: streams are reference counted (signed 32-bit, atomic) and held by
// Ptr<DataStream>; a new stream starts at 0 and is destroyed when the last Ptr
// lets go. Stream objects come from the size-class block pools. A sub-stream
// keeps its parent alive, an append stream its parts; weak references
// (WeakPtr<DataStream>) read null once the stream is gone.
// Threads: counts may change on any thread; one stream object is used by one
// thread at a time, but different windows of one parent may be read from
// different threads where the parent allows it (files do). No stream of this
// header locks anything. Failures are results (false, null, short counts);
// nothing throws.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/StdAllocator.h"
#include "core/String.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "resources/ResourceAddress.h"

// Declares a stream kind's allocation from the size-class pools under `tag`.
#define STREAM_POOL_ALLOCATION(tag)                                                              \
  static void* operator new(size_t size) noexcept { return AllocStream(size, tag); }          \
  static void operator delete(void* block, size_t size) noexcept { FreeStream(block, size); }

class DataStream;
void PtrRefCountHook(DataStream* stream, int delta);  // +1/-1; destroys the stream at 0

// Address schemes that streams name themselves under.
constexpr int32_t kFileStreamScheme = 2;     // "file": a file-system path
constexpr int32_t kMemoryStreamScheme = 10;  // "memory": in-memory streams

// Device classes reported by GetInfo.
enum DataStreamDeviceClass : uint32_t {
  eDataStreamDevice_File = 0,       // an operating-system file
  eDataStreamDevice_Memory = 3,     // memory-backed (null, memory, buffer)
  eDataStreamDevice_Composite = 4,  // built from other streams (append, container)
  eDataStreamDevice_None = 0xFFFFFFFFu,  // the caller's preset: not filled
};

// One synchronous or asynchronous read or write.
struct DataStreamOp {
  void* mpBuffer = nullptr;   // caller's memory to fill or to write from
  uint32_t mSize = 0;         // bytes asked for
  uint64_t mOffset = 0;       // byte offset from the start of the stream
  uint32_t mProcessed = 0;    // out: bytes actually transferred
  bool mbLast = false;        // the final piece of a transfer
  int32_t mPriority = 1;      // handed down to nested requests
  float mTime = 0.0f;         // handed down to nested requests
};

// What GetInfo fills. Callers preset it as the defaults below; a stream that
// cannot answer leaves the preset values.
struct DataStreamInfo {
  uint64_t mSize = 0;                                  // stream size in bytes
  uint32_t mFlags = 0;                                 // bit 0: the stream runs async requests itself
  uint32_t mDeviceClass = eDataStreamDevice_None;      // DataStreamDeviceClass
  uint32_t mUnderlyingClass = eDataStreamDevice_None;  // for composites: the class underneath
};

// Argument of GetSubStream.
struct SubStreamParams {
  ResourceAddress mAddress;  // the new stream's address
  uint64_t mOffset = 0;      // window start
  uint64_t mSize = 0;        // window size; 0 = up to the end
};

// One copy of a byte range into another stream.
struct DataStreamCopyOp {
  Ptr<DataStream> mpDestination;   // where the bytes go
  uint64_t mDestinationOffset = 0; // where in the destination
  uint64_t mSourceOffset = 0;      // where in this stream
  uint64_t mSize = 0;              // bytes to copy
  uint64_t mBytesCopied = 0;       // out: bytes copied
  bool mbLast = false;             // mark the final written piece as last
  int32_t mPriority = 1;           // handed down to nested requests
  float mTime = 0.0f;              // handed down to nested requests
};

// Completion of an asynchronous operation.
struct AsyncOpResult {
  void* mpUserData = nullptr;      // the callback's user data
  bool mbResult = false;           // the operation's result
  uint32_t mBytesProcessed = 0;    // bytes read or written
  uint32_t mZero = 0;              // always 0
};

struct AsyncOpCallback {
  void (*mpFunction)(const AsyncOpResult& result) = nullptr;  // may be null: nobody is told
  void* mpUserData = nullptr;                                 // handed back in the result
  void Call(bool result, uint32_t processed) const;           // calls the function when set
};

// An offset-and-size window over a parent's bytes, with the rules every
// windowed kind shares (sub-streams, files, cached and buffer streams,
// containers). Size 0 means unbounded, as in SubStreamParams; a window cut at
// or past the end of a bounded window is marked empty instead, because size 0
// could not say so. Offsets that would overflow 64 bits make nothing transfer.
struct DataStreamWindow {
  uint64_t mOffset = 0;  // added to every request
  uint64_t mSize = 0;    // 0 = unbounded (unless mbEmpty)
  bool mbEmpty = false;  // holds no bytes at all

  // Cuts a request of `size` bytes at `offset` to the window and shifts it
  // into the parent. False when nothing can transfer (at or past the end).
  bool Cut(uint64_t offset, uint64_t& size, uint64_t& parentOffset) const;
  uint64_t ClipSize(uint64_t parentSize) const;                // the window's share of the parent
  DataStreamWindow Combine(uint64_t offset, uint64_t size) const;  // a window cut from this one
};

class DataStream : public WeakPointerID {
 public:
  // Memory: every stream object comes from the size-class pool that fits it
  // (the main heap above the largest class), tagged with its class name. Each
  // kind declares the pair with its own tag (STREAM_POOL_ALLOCATION); the
  // size-aware delete returns the block to the class it came from.
  static void* operator new(size_t size) noexcept { return AllocStream(size, "DataStream"); }
  static void operator delete(void* block, size_t size) noexcept { FreeStream(block, size); }

  virtual ~DataStream();
  virtual bool Read(DataStreamOp& op) = 0;                           // bytes at op.mOffset into op.mpBuffer
  virtual bool Write(DataStreamOp& op) = 0;                          // bytes from op.mpBuffer at op.mOffset
  virtual void GetInfo(DataStreamInfo& info) = 0;                    // size and device class
  virtual bool CopyToStream(DataStreamCopyOp& op);                   // default: buffered copy
  virtual Ptr<DataStream> GetSubStream(const SubStreamParams& params);  // default: a DataStreamSubStream
  virtual Ptr<DataStream> Append(const Ptr<DataStream>& other);     // default: a DataStreamAppendStream
  virtual bool Truncate(uint64_t newSize);                           // default: false
  virtual void ReadAsync(const AsyncOpCallback& callback, DataStreamOp& op);        // default: Read now, call back
  virtual void WriteAsync(const AsyncOpCallback& callback, DataStreamOp& op);       // default: Write now, call back
  virtual void CopyAsync(const AsyncOpCallback& callback, DataStreamCopyOp& op);    // default: read, then write
  // Gives up what was written: a stream that replaces a file on close keeps
  // the old file; wrapping streams pass it on. For writers that notice a short
  // or failed write. Default: nothing.
  virtual void AbandonWrite() {}

  Ptr<DataStream> GetWindow(uint64_t offset, uint64_t size);         // GetSubStream under this address
  uint64_t Copy(const Ptr<DataStream>& destination, uint64_t destinationOffset,
                uint64_t sourceOffset, uint64_t size);               // size 0: the whole source; bytes copied
  // Every byte of this stream to the start of `destination`; a short copy
  // abandons the destination's write (AbandonWrite). True when all arrived.
  bool CopyAllTo(const Ptr<DataStream>& destination);
  uint64_t GetSize();                                                // GetInfo's size (0 when unknown)
  const ResourceAddress& GetResourceAddress() const { return mResourceAddress; }
  int32_t GetRefCount() const { return mRefCount.load(std::memory_order_relaxed); }

  ResourceAddress mResourceAddress;  // the address the stream was opened or cut for

 protected:
  explicit DataStream(const ResourceAddress& address) : mResourceAddress(address) {}
  static void* AllocStream(size_t size, const char* tag) noexcept;  // pool block or null
  static void FreeStream(void* block, size_t size) noexcept;        // back to its pool

 private:
  friend void PtrRefCountHook(DataStream* stream, int delta);
  std::atomic<int32_t> mRefCount{0};
};

// A window over another stream. Windows of windows hang on the same parent,
// so they never nest more than one level.
class DataStreamSubStream : public DataStream {
 public:
  STREAM_POOL_ALLOCATION("DataStreamSubStream")
  // Null when the parent is null or no memory is left.
  static Ptr<DataStream> Create(const Ptr<DataStream>& parent, const ResourceAddress& address,
                                const DataStreamWindow& window);

  bool Read(DataStreamOp& op) override;                              // cut to the window, then the parent
  bool Write(DataStreamOp& op) override;                             // the same
  void GetInfo(DataStreamInfo& info) override;                       // the parent's, size clipped
  bool CopyToStream(DataStreamCopyOp& op) override;                  // cut, then the parent's copy
  Ptr<DataStream> GetSubStream(const SubStreamParams& params) override;  // flattened onto the parent
  bool Truncate(uint64_t newSize) override { return false; }
  void ReadAsync(const AsyncOpCallback& callback, DataStreamOp& op) override;      // cut, forwarded
  void WriteAsync(const AsyncOpCallback& callback, DataStreamOp& op) override;     // cut, forwarded
  void CopyAsync(const AsyncOpCallback& callback, DataStreamCopyOp& op) override;  // cut, forwarded
  void AbandonWrite() override { mpParent->AbandonWrite(); }

  const Ptr<DataStream>& GetParent() const { return mpParent; }
  const DataStreamWindow& GetWindowRange() const { return mWindow; }

 private:
  DataStreamSubStream(const Ptr<DataStream>& parent, const ResourceAddress& address,
                      const DataStreamWindow& window)
      : DataStream(address), mpParent(parent), mWindow(window) {}
  bool CutOp(const DataStreamOp& op, DataStreamOp& parentOp) const;  // false: outside the window

  Ptr<DataStream> mpParent;
  DataStreamWindow mWindow;
};

// The concatenation of one or more streams, read in order. Not writable.
class DataStreamAppendStream : public DataStream {
 public:
  using PartArray = std::vector<Ptr<DataStream>, StdAllocator<Ptr<DataStream>>>;

  STREAM_POOL_ALLOCATION("DataStreamAppendStream")
  // Parts of `first` (itself, or each part of an append stream) followed by
  // those of `second`; null when either is null or no memory is left.
  static Ptr<DataStream> Create(const ResourceAddress& address, DataStream* first, DataStream* second);

  bool Read(DataStreamOp& op) override;                              // across the parts
  bool Write(DataStreamOp& op) override;                             // false
  void GetInfo(DataStreamInfo& info) override;                       // sum of sizes, class 4
  bool CopyToStream(DataStreamCopyOp& op) override;                  // one copy per part
  Ptr<DataStream> Append(const Ptr<DataStream>& other) override;     // flattened
  bool Truncate(uint64_t newSize) override { return false; }

  const PartArray& GetParts() const { return mParts; }

 private:
  explicit DataStreamAppendStream(const ResourceAddress& address) : DataStream(address) {}
  void AddParts(DataStream* stream);                                 // one part, or each part of an append stream
  // First part holding `offset` (never past the last part); `offset` becomes
  // the offset inside it. -1 when there are no parts.
  int32_t Locate(uint64_t& offset) const;

  PartArray mParts;
};

// A position in a stream for reading and writing file formats field by field.
struct DataStreamCursor {
  static constexpr uint32_t kMaxStringLength = 65536;  // longer stored strings are refused

  Ptr<DataStream> mpStream;  // the stream read or written
  uint64_t mPosition = 0;    // next byte

  DataStreamCursor() = default;
  DataStreamCursor(const Ptr<DataStream>& stream, uint64_t position = 0)
      : mpStream(stream), mPosition(position) {}

  // One operation at the position (priority 1, time 0, not last); the
  // position advances by the bytes processed, which go to *pProcessed. The
  // result is the operation's: a short read is still true.
  bool Read(void* buffer, uint32_t size, uint32_t* pProcessed = nullptr);
  bool Write(const void* buffer, uint32_t size, uint32_t* pProcessed = nullptr);
  // The exact-size forms: false unless all `size` bytes were transferred.
  bool ReadExact(void* buffer, uint32_t size);
  bool WriteExact(const void* buffer, uint32_t size);

  bool ReadString(String& out);                          // u32 length (<= 65,536), then the bytes
  bool ReadString(char* buffer, uint32_t& capacity);     // stores capacity - 1 at most, a 0, length + 1 in capacity
  bool WriteString(const String& text);                  // u32 length, then the bytes
};
