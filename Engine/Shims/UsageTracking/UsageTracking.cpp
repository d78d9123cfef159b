// The usage-tracking library through the system loader (UsageTracking.h).
#include "UsageTracking/UsageTracking.h"

#include <dlfcn.h>

#include <mutex>

namespace UsageTracking {
namespace {

// Guards the library name, which Load copies out before it searches, so the lock is not held while
// dlopen runs the library's initialisers.
std::mutex gNameLock;
std::string gName = "libum.so";

}  // namespace

void SetLibraryName(const std::string& name) {
  std::lock_guard<std::mutex> lock(gNameLock);
  gName = name;
}

std::string GetLibraryName() {
  std::lock_guard<std::mutex> lock(gNameLock);
  return gName;
}

bool Load(Library& out) {
  out = Library();
  const std::string name = GetLibraryName();
  if (name.empty() || name.find('/') != std::string::npos) return false;
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return false;
  out.mpHandle = handle;
  // A missing export still counts as loaded, so mpCount must be tested before a call.
  out.mpCount = reinterpret_cast<CountFunction>(dlsym(handle, "TrackingCount"));
  return true;
}

void Unload(Library& library) {
  if (library.mpHandle) dlclose(library.mpHandle);
  // Clearing the handle makes a second Unload harmless.
  library = Library();
}

}  // namespace UsageTracking
