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

bool AcquireAt(const std::string& path) {
  if (gLockFd >= 0) return true;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return true;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = (errno == EWOULDBLOCK);
    close(fd);
    return !held;
  }
  gLockFd = fd;
  return true;
}

}  // namespace

bool SingleInstanceAcquire(const char* programName) {
  bool perUser = false;
  std::string folder = LockFolder(perUser);
  std::string name = SafeFileName(programName);
  if (!perUser) name.append("-").append(std::to_string(getuid()));
  return AcquireAt(folder + "/" + name + ".lock");
}

bool SingleInstanceAcquireIn(const char* folder, const char* programName) {
  return AcquireAt(std::string(folder) + "/" + SafeFileName(programName) + ".lock");
}

void SingleInstanceRelease() {
  if (gLockFd < 0) return;
  close(gLockFd);  // closing the descriptor drops the flock
  gLockFd = -1;
}
