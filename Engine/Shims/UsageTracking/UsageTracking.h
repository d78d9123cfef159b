// UsageTracking: the usage-tracking library, loaded by name at run time. Only
// its one export "TrackingCount" is called, with four zero-terminated texts;
// it answers a bool. The library is found through the system loader's search
// path only: a name with a slash (a path, which would let the working folder
// or any other folder supply the code) is refused, and so is the empty name.
// Without a library, nothing is loaded and callers do nothing.
//
// Threads: any thread; the name is set before use (start-up or a test).
#pragma once

#include <string>

namespace UsageTracking {

using CountFunction = bool (*)(const char*, const char*, const char*, const char*);

struct Library {
  void* mpHandle = nullptr;          // the loader's handle; null when not loaded
  CountFunction mpCount = nullptr;   // "TrackingCount", or null when the library lacks it
};

void SetLibraryName(const std::string& name);  // the name the loader searches for; "" for none
std::string GetLibraryName();                  // default "libum.so"
bool Load(Library& out);                       // false (out empty) when there is none to load
void Unload(Library& library);                 // closes it; empty afterwards

}  // namespace UsageTracking
