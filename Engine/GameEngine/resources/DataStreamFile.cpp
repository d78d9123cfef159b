// DataStreamFile_Posix: positional file I/O, windows on duplicated
// descriptors, and safe replacement of files.
#include "resources/DataStreamFile.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <string>

namespace {

constexpr uint64_t kMaxFileOffset = static_cast<uint64_t>(INT64_MAX);

int OpenFlagsForAccess(uint32_t access) {
  switch (access & (DataStreamFile_Posix::eAccess_Read | DataStreamFile_Posix::eAccess_Write)) {
    case DataStreamFile_Posix::eAccess_Read: return O_RDONLY;
    case DataStreamFile_Posix::eAccess_Write: return O_WRONLY;
    case DataStreamFile_Posix::eAccess_Read | DataStreamFile_Posix::eAccess_Write: return O_RDWR;
    default: return -1;
  }
}

void AdviseSequential(int file) { posix_fadvise(file, 0, 0, POSIX_FADV_SEQUENTIAL); }

String FolderOf(const String& path) {
  const uint32_t slash = path.rfind('/');
  return slash == String::npos ? String() : path.Substr(0, slash + 1);
}

// A name for the new file beside the target, short enough for any folder
// (the target's own name may already use the whole name length):
// ".tmp<writer's process id>.<counter>.<stamp>", all in hexadecimal.
String MakeTempPath(const String& target) {
  static std::atomic<uint32_t> sCounter{0};
  const uint64_t stamp = static_cast<uint64_t>(time(nullptr)) ^ (static_cast<uint64_t>(clock()) << 20);
  return FolderOf(target) + String::Format(".tmp%x.%x.%llx", static_cast<unsigned>(getpid()),
                                           sCounter.fetch_add(1, std::memory_order_relaxed),
                                           static_cast<unsigned long long>(stamp)).c_str();
}

// The writer's process id when `name` is one of MakeTempPath's names, else 0.
pid_t TempNameWriter(const char* name) {
  if (strncmp(name, ".tmp", 4) != 0) return 0;
  const char* at = name + 4;
  uint64_t fields[3] = {};
  for (uint64_t& value : fields) {
    const char* start = at;
    for (; isxdigit(static_cast<unsigned char>(*at)) && at - start < 16; ++at) {
      value = value * 16 + static_cast<uint64_t>(isdigit(*at) ? *at - '0' : (*at | 0x20) - 'a' + 10);
    }
    if (at == start || *at != (&value != &fields[2] ? '.' : '\0')) return 0;
    ++at;
  }
  return fields[0] > 0 && fields[0] <= INT_MAX ? static_cast<pid_t>(fields[0]) : 0;
}

// The names of the new files this process is writing now. The name alone
// tells them apart (it holds the process id and a counter), whatever
// spelling of their folder a sweep is given.
std::mutex gLiveTempLock;
std::set<std::string> gLiveTemps;

void SetTempLive(const String& path, bool live) {
  const std::string name(path.c_str() + FolderOf(path).size());
  std::lock_guard<std::mutex> lock(gLiveTempLock);
  if (live) {
    gLiveTemps.insert(name);
  } else {
    gLiveTemps.erase(name);
  }
}

// Makes a rename in `folder` survive a power cut.
void SyncFolder(const String& folder) {
  const int handle = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return;
  fsync(handle);
  close(handle);
}

}  // namespace

// The replacement that a stream opened with "create always" (and every window
// cut from it) writes. The last of them to close finishes it.
struct DataStreamFile_Posix::ReplaceRecord {
  std::atomic<int32_t> mRefs{1};
  std::atomic<bool> mbFailed{false};  // a write failed: keep the old file
  // Writes made, and how many of them the last early flush covered: the last
  // piece of a transfer flushes the file on the thread that wrote it, so that
  // the close (often on the main thread) only flushes what came after.
  std::atomic<uint64_t> mWrites{0};
  std::atomic<uint64_t> mSyncedWrites{0};
  String mTempPath;                   // the new file while it is written
  String mTargetPath;                 // the file it replaces

  void AddRef() { mRefs.fetch_add(1, std::memory_order_relaxed); }
  // Drops one reference; the last one flushes `file` and renames the new file
  // over the target, or removes it after a failure. `file` is still open.
  void Release(int file) {
    if (mRefs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    bool keep = !mbFailed.load(std::memory_order_acquire);
    const bool flushed = mSyncedWrites.load(std::memory_order_acquire) == mWrites.load(std::memory_order_acquire);
    if (keep && !flushed && fsync(file) != 0) keep = false;
    if (keep && rename(mTempPath.c_str(), mTargetPath.c_str()) == 0) {
      SyncFolder(FolderOf(mTargetPath));
    } else {
      unlink(mTempPath.c_str());
    }
    SetTempLive(mTempPath, false);
    delete this;
  }
};

String DataStreamFile_Posix::ToSystemPath(const String& path) {
  String system(path);
  system.BackslashesToSlashes();
  return system;
}

void DataStreamFile_Posix::AbandonWrite() {
  if (mpReplace) mpReplace->mbFailed.store(true, std::memory_order_release);
}

Ptr<DataStream> DataStreamFile_Posix::Open(const String& path, uint32_t access, uint32_t disposition) {
  const int accessFlags = OpenFlagsForAccess(access);
  if (accessFlags < 0 || path.empty()) return nullptr;
  String systemPath = ToSystemPath(path);
  const ResourceAddress address = ResourceAddress::CreateFromURL(path, kFileStreamScheme, false);

  int file = -1;
  ReplaceRecord* replace = nullptr;
  switch (disposition) {
    case eDisposition_CreateAlways: {
      // Replace through a new file; an existing target must be a regular file
      // (a link is followed to the file it names) and lends it its permissions.
      struct stat st;
      mode_t mode = 0666;
      if (lstat(systemPath.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
          char* resolved = realpath(systemPath.c_str(), nullptr);
          if (!resolved) return nullptr;
          systemPath = resolved;
          free(resolved);
          if (stat(systemPath.c_str(), &st) != 0) return nullptr;
        }
        if (!S_ISREG(st.st_mode)) return nullptr;
        mode = st.st_mode & 07777;
      }
      replace = new ReplaceRecord;
      replace->mTargetPath = systemPath;
      for (int attempt = 0; attempt < 8 && file < 0; ++attempt) {
        replace->mTempPath = MakeTempPath(systemPath);
        SetTempLive(replace->mTempPath, true);
        file = open(replace->mTempPath.c_str(), accessFlags | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file < 0) SetTempLive(replace->mTempPath, false);
        if (file < 0 && errno != EEXIST) break;
      }
      if (file < 0) {
        delete replace;
        return nullptr;
      }
      if (mode != 0666) fchmod(file, mode);
      break;
    }
    case eDisposition_OpenAlways:
      file = open(systemPath.c_str(), accessFlags | O_CREAT | O_CLOEXEC, 0666);
      break;
    case eDisposition_OpenExisting:
      file = open(systemPath.c_str(), accessFlags | O_CLOEXEC);
      break;
    default:
      return nullptr;
  }
  if (file < 0) return nullptr;
  AdviseSequential(file);

  DataStreamFile_Posix* stream = new DataStreamFile_Posix(address, file, DataStreamWindow(), replace);
  if (!stream) {
    if (replace) {
      replace->mbFailed = true;
      replace->Release(file);
    }
    close(file);
    return nullptr;
  }
  return Ptr<DataStream>(stream);
}

// A new file whose writer is gone was never renamed into place and never
// will be. Our own process's are ours to judge: only those it is writing now
// stay. Other processes' stay while the process lives (a second copy of the
// game may be saving).
int32_t DataStreamFile_Posix::RemoveStaleReplacements(const String& folder) {
  const String path = ToSystemPath(folder);
  DIR* listing = opendir(path.empty() ? "." : path.c_str());
  if (!listing) return 0;
  const String prefix = path.empty() || path[path.size() - 1] == '/' ? path : path + "/";
  const pid_t self = getpid();
  int32_t removed = 0;
  while (const dirent* entry = readdir(listing)) {
    const pid_t writer = TempNameWriter(entry->d_name);
    if (writer == 0) continue;
    if (writer == self) {
      std::lock_guard<std::mutex> lock(gLiveTempLock);
      if (gLiveTemps.count(entry->d_name) != 0) continue;
    } else if (kill(writer, 0) == 0 || errno != ESRCH) {
      continue;
    }
    const String file = prefix + entry->d_name;
    struct stat st;
    if (lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (unlink(file.c_str()) == 0) ++removed;
  }
  closedir(listing);
  return removed;
}

Ptr<DataStream> DataStreamFile_Posix::CreateTemp(const ResourceAddress& address) {
  const char* folder = getenv("TMPDIR");
  if (!folder || !*folder) folder = "/tmp";
  // An unnamed file that nothing can link into the folder: it is gone when
  // the last descriptor closes.
  int file = open(folder, O_TMPFILE | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
  if (file < 0) {
    String pattern(folder);
    pattern += "/tmpXXXXXX";
    file = mkostemp(&pattern[0], O_CLOEXEC);
    if (file < 0) return nullptr;
    unlink(pattern.c_str());
  }
  AdviseSequential(file);
  DataStreamFile_Posix* stream = new DataStreamFile_Posix(address, file, DataStreamWindow(), nullptr);
  if (!stream) {
    close(file);
    return nullptr;
  }
  return Ptr<DataStream>(stream);
}

DataStreamFile_Posix::~DataStreamFile_Posix() {
  if (mpReplace) mpReplace->Release(mFile);
  if (mFile >= 0) close(mFile);
}

bool DataStreamFile_Posix::Read(DataStreamOp& op) {
  op.mProcessed = 0;
  uint64_t size = op.mSize;
  uint64_t offset = 0;
  if (!mWindow.Cut(op.mOffset, size, offset) || offset >= kMaxFileOffset) return true;  // past any end
  size = std::min(size, kMaxFileOffset - offset);
  uint8_t* out = static_cast<uint8_t*>(op.mpBuffer);
  uint64_t done = 0;
  while (done < size) {
    const ssize_t n = pread(mFile, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      op.mProcessed = static_cast<uint32_t>(done);
      return false;
    }
    if (n == 0) break;  // end of file: a short count, not an error
    done += static_cast<uint64_t>(n);
  }
  op.mProcessed = static_cast<uint32_t>(done);
  return true;
}

bool DataStreamFile_Posix::Write(DataStreamOp& op) {
  op.mProcessed = 0;
  uint64_t size = op.mSize;
  uint64_t offset = 0;
  if (!mWindow.Cut(op.mOffset, size, offset)) return true;  // outside the window: nothing transfers
  bool result = offset <= kMaxFileOffset && size <= kMaxFileOffset - offset;
  const uint8_t* in = static_cast<const uint8_t*>(op.mpBuffer);
  uint64_t done = 0;
  while (result && done < size) {
    const ssize_t n = pwrite(mFile, in + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      result = false;
      break;
    }
    done += static_cast<uint64_t>(n);
  }
  op.mProcessed = static_cast<uint32_t>(done);
  if (mpReplace) {
    if (!result) {
      mpReplace->mbFailed.store(true, std::memory_order_release);
    } else if (done > 0) {
      // Counted once the bytes are in: a flush that read the count before
      // this write may not cover it, and the close then flushes again.
      const uint64_t written = mpReplace->mWrites.fetch_add(1, std::memory_order_acq_rel) + 1;
      if (op.mbLast && fsync(mFile) == 0) {
        uint64_t synced = mpReplace->mSyncedWrites.load(std::memory_order_acquire);
        while (synced < written &&
               !mpReplace->mSyncedWrites.compare_exchange_weak(synced, written, std::memory_order_acq_rel)) {
        }
      }
    }
  }
  return result;
}

void DataStreamFile_Posix::GetInfo(DataStreamInfo& info) {
  struct stat st;
  if (fstat(mFile, &st) != 0) return;
  info.mSize = mWindow.ClipSize(static_cast<uint64_t>(st.st_size));
  info.mDeviceClass = eDataStreamDevice_File;
}

Ptr<DataStream> DataStreamFile_Posix::GetSubStream(const SubStreamParams& params) {
  const int file = fcntl(mFile, F_DUPFD_CLOEXEC, 0);
  if (file < 0) return DataStream::GetSubStream(params);
  DataStreamFile_Posix* stream =
      new DataStreamFile_Posix(params.mAddress, file, mWindow.Combine(params.mOffset, params.mSize), mpReplace);
  if (!stream) {
    close(file);
    return nullptr;
  }
  if (mpReplace) mpReplace->AddRef();
  return Ptr<DataStream>(stream);
}

bool DataStreamFile_Posix::Truncate(uint64_t newSize) {
  if (newSize > kMaxFileOffset) return false;
  int result;
  do {
    result = ftruncate(mFile, static_cast<off_t>(newSize));
  } while (result != 0 && errno == EINTR);
  return result == 0;
}
