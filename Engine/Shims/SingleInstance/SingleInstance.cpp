// SingleInstance: an exclusive flock on a per-user lock file.
#include "SingleInstance/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

int gLockFd = -1;

std::string LockFolder(bool& perUser) {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    perUser = true;
    return runtime;
  }
  perUser = false;
  const char* temp = getenv("TMPDIR");
  return (temp != nullptr && temp[0] == '/') ? temp : "/tmp";
}

// A program name is used as one file name: anything that could leave the
// folder becomes '_'.
std::string SafeFileName(const char* programName) {
  std::string name = (programName != nullptr && programName[0] != '\0') ? programName : "program";
  for (char& c : name)
    if (c == '/' || c == '\\') c = '_';
  if (name[0] == '.') name[0] = '_';
  return name;
}

// The lock file's path in `folder` (without doubling the folder's slash:
// the path is shown to the player when a second copy is refused).
std::string LockPath(std::string folder, const std::string& file) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder + "/" + file;
}

// The process id the holder wrote into the lock file; 0 when it says none.
long ReadHolder(int fd) {
  char text[32] = {};
  const ssize_t length = pread(fd, text, sizeof text - 1, 0);
  if (length <= 0) return 0;
  char* end = nullptr;
  const long id = std::strtol(text, &end, 10);
  return (end != text && id > 0) ? id : 0;
}

bool AcquireAt(const std::string& path, SingleInstanceHolder* holder) {
  if (gLockFd >= 0) return true;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return true;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = (errno == EWOULDBLOCK);
    if (held && holder) {
      holder->mLockPath = path;
      holder->mProcessId = ReadHolder(fd);
    }
    close(fd);
    return !held;
  }
  // The holder's id, for the copy that will be refused.
  const std::string id = std::to_string(static_cast<long>(getpid())) + "\n";
  if (ftruncate(fd, 0) == 0) {
    const ssize_t written = pwrite(fd, id.data(), id.size(), 0);
    (void)written;  // the lock holds without it
  }
  gLockFd = fd;
  return true;
}

}  // namespace

bool SingleInstanceAcquire(const char* programName, SingleInstanceHolder* holder) {
  bool perUser = false;
  std::string folder = LockFolder(perUser);
  std::string name = SafeFileName(programName);
  if (!perUser) name.append("-").append(std::to_string(getuid()));
  return AcquireAt(LockPath(folder, name + ".lock"), holder);
}

bool SingleInstanceAcquireIn(const char* folder, const char* programName, SingleInstanceHolder* holder) {
  return AcquireAt(LockPath(folder, SafeFileName(programName) + ".lock"), holder);
}

void SingleInstanceRelease() {
  if (gLockFd < 0) return;
  close(gLockFd);  // closing the descriptor drops the flock
  gLockFd = -1;
}
