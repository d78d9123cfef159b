// The fuzz targets the replay program holds, by name. Each target's source
// is compiled with its entry points renamed after it (CMakeLists.txt), so
// that every target links into one program; the table itself is made by
// the build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct FuzzTarget {
  const char* mName;                                       // the source's name, e.g. "MeshReader"
  int (*mTestOneInput)(const uint8_t* data, size_t size);  // the target's LLVMFuzzerTestOneInput
  int (*mInitialize)(int* argc, char*** argv);             // its LLVMFuzzerInitialize, or null
  std::vector<std::vector<uint8_t>> (*mSeeds)();           // its FuzzSeeds, or null
};

extern const FuzzTarget kFuzzTargets[];
extern const size_t kFuzzTargetCount;
