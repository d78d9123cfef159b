// The sound library's file hooks over resource locations (see FmodFileSystem.h).
#include "sound/FmodFileSystem.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/base/Thread.h"
#include "resources/ContainerCache.h"
#include "resources/DataStream.h"
#include "resources/ResourceConcreteLocation.h"

namespace FmodFileSystem {

// One file the library opened: the stream and the read position.
struct FmodFileHandle {
  // Holding the stream here keeps it alive from Open until Close deletes the handle.
  Ptr<DataStream> mStream;
  // Byte offset at which the next Read starts. The stream is read by explicit offset, so Seek only
  // has to change this number.
  uint32_t mPosition = 0;
};

namespace FileSystemState {
// Raised by a successful Open and lowered by Close while the hooks are open; a handle closed after
// the closing stays counted.
std::atomic<int32_t> gOpenHandles{0};
std::atomic<int32_t> gForeignThreads{0};
std::atomic<bool> gClosed{false};

// The acquire load pairs with the release store in SetFmodFileSystemClosed, so a thread that sees
// the new flag also sees what was written before it.
bool Closed() { return gClosed.load(std::memory_order_acquire); }

int32_t HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// 1 to 16 hexadecimal digits in [begin, end).
bool ParseHalf(const char* begin, const char* end, uint64_t* out) {
  // Sixteen digits fill 64 bits exactly, so the shifts below lose nothing. An empty half, as in
  // "/a" or "1f/", is refused here.
  const ptrdiff_t length = end - begin;
  if (length < 1 || length > 16) return false;
  uint64_t value = 0;
  for (const char* p = begin; p != end; ++p) {
    const int32_t digit = HexDigit(*p);
    if (digit < 0) return false;
    // Each digit moves the earlier ones up four bits: "1f" gives 1, then 1 * 16 + 15 = 31.
    value = (value << 4) | static_cast<uint64_t>(digit);
  }
  *out = value;
  return true;
}
}  // namespace FileSystemState

const char* FmodFileName(char* out, uint32_t size, const Symbol& location, const Symbol& name) {
  // The digits are not padded, so CRCs 0x1f and 0xa make "1f/a". The longest name is 16 + 1 + 16
  // characters plus the terminator, hence the 34 bytes asked of the caller.
  std::snprintf(out, size, "%" PRIx64 "/%" PRIx64, location.GetCRC(), name.GetCRC());
  return out;
}

bool ParseFileName(const char* name, uint64_t* location, uint64_t* resource) {
  if (name == nullptr) return false;
  // The split is at the first slash. A second one lands in the resource half, where it is no
  // hexadecimal digit and fails the parse.
  const char* slash = std::strchr(name, '/');
  if (slash == nullptr) return false;
  // The location is already written when the resource half fails, so callers must use neither
  // output on false.
  return FileSystemState::ParseHalf(name, slash, location) &&
         FileSystemState::ParseHalf(slash + 1, slash + 1 + std::strlen(slash + 1), resource);
}

int32_t OpenHandleCount() { return FileSystemState::gOpenHandles.load(); }
int32_t ForeignThreadCount() { return FileSystemState::gForeignThreads.load(); }

FMOD_RESULT Open(const char* name, uint32_t* filesize, void** handle, void*) {
  // Both outputs are cleared before any check, so every failing path leaves a null handle and size
  // 0.
  if (handle != nullptr) *handle = nullptr;
  if (filesize != nullptr) *filesize = 0;
  uint64_t location = 0;
  uint64_t resource = 0;
  if (handle == nullptr || filesize == nullptr || FileSystemState::Closed() ||
      !ParseFileName(name, &location, &resource)) {
    return FMOD_ERR_FILE_NOTFOUND;
  }
  Ptr<ResourceConcreteLocation> concrete = ResourceConcreteLocation::Find(Symbol(location));
  if (!concrete) return FMOD_ERR_FILE_NOTFOUND;
  Ptr<DataStream> stream = concrete->OpenStream(Symbol(resource), eResourceAccess_Read, 0);
  if (!stream) return FMOD_ERR_FILE_NOTFOUND;
  DataStreamInfo info;
  stream->GetInfo(info);
  // A size of 4294967295 bytes still passes; one more is refused. No handle exists yet, so leaving
  // here only drops the local stream reference.
  if (info.mSize > 0xFFFFFFFFull) return FMOD_ERR_FILE_BAD;  // sizes are 32-bit for the library
  // The library holds this as an opaque pointer and Close is what deletes it.
  auto* file = new FmodFileHandle;
  file->mStream = stream;
  *filesize = static_cast<uint32_t>(info.mSize);
  *handle = file;
  FileSystemState::gOpenHandles++;
  return FMOD_OK;
}

FMOD_RESULT Close(void* handle, void*) {
  if (handle == nullptr) return FMOD_OK;
  // A file left open across the closing keeps its stream: releasing it could
  // reach a location that is gone.
  if (FileSystemState::Closed()) return FMOD_OK;
  delete static_cast<FmodFileHandle*>(handle);
  FileSystemState::gOpenHandles--;
  return FMOD_OK;
}

FMOD_RESULT Read(void* handle, void* buffer, uint32_t sizebytes, uint32_t* bytesread, void*) {
  if (FileSystemState::Closed()) {
    if (bytesread != nullptr) *bytesread = 0;
    return FMOD_ERR_FILE_BAD;
  }
  // This comes after the closed check, so a closed system attaches no thread. Threads that already
  // have a block skip it, which means the cache is created only on the attaching read.
  if (Thread::GetThreadLocalData() == nullptr && Thread::AttachCurrentThread()) {
    FileSystemState::gForeignThreads++;
    ContainerCache::Create();  // reads of container files need the thread's cache
  }
  if (bytesread != nullptr) *bytesread = 0;
  auto* file = static_cast<FmodFileHandle*>(handle);
  if (file == nullptr || bytesread == nullptr || (buffer == nullptr && sizebytes != 0)) return FMOD_ERR_FILE_BAD;
  DataStreamOp op;
  op.mpBuffer = buffer;
  op.mSize = sizebytes;
  // The offset is taken before the position moves on below.
  op.mOffset = file->mPosition;
  const bool ok = file->mStream->Read(op);
  file->mPosition += sizebytes;  // whatever the outcome
  if (!ok) return FMOD_ERR_FILE_BAD;
  *bytesread = op.mProcessed < sizebytes ? op.mProcessed : sizebytes;
  // With the position at 90 in a 100-byte file, a request for 20 that processes 10 reports 10
  // bytes and end of file, and leaves the position at 110.
  return *bytesread < sizebytes ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

// The position is not compared with the file size here; an offset past the end shows up only in
// the next Read.
FMOD_RESULT Seek(void* handle, uint32_t pos, void*) {
  if (handle != nullptr) static_cast<FmodFileHandle*>(handle)->mPosition = pos;
  return FMOD_OK;
}

}  // namespace FmodFileSystem

FMOD_RESULT InstallFmodFileSystem(FMOD::System* system) {
  FmodFileSystem::FileSystemState::gForeignThreads.store(0);
  if (system == nullptr) return FMOD_ERR_INVALID_HANDLE;
  return system->setFileSystem(FmodFileSystem::Open, FmodFileSystem::Close, FmodFileSystem::Read,
                               FmodFileSystem::Seek, nullptr, nullptr, -1);
}

void ReleaseFmodFileSystem() { FmodFileSystem::FileSystemState::gForeignThreads.store(0); }

void SetFmodFileSystemClosed(bool closed) {
  FmodFileSystem::FileSystemState::gClosed.store(closed, std::memory_order_release);
}

bool IsFmodFileSystemClosed() { return FmodFileSystem::FileSystemState::Closed(); }
