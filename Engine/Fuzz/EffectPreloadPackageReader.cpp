// Feeds arbitrary bytes to the effect preload package reader, as the main
// section of a well-formed "r7fxbpreloadpack" meta stream whose version
// table matches the running types, then does with a package what preloading
// does with its entries: every stored effect type and feature mask names a
// binary. Counts, types, masks and times all come from the file, so none may
// index past a table, allocate without bound or leak.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "render/device/R7EffectManager.h"
#include "render/device/R7EffectPreloadManager.h"
#include "render/device/R7EffectPreloadPackage.h"
#include "resources/DataStreamBuffer.h"
#include "FuzzSeeds.h"

namespace {

using Package = R7EffectPreloadPackage;

FuzzWrittenObject Write(Package& package) {
  return FuzzWriteObject(&package, GetTypeDescription<Package>(), "fuzz.r7fxbpreloadpack");
}

Package MakePackage(int32_t effects, int32_t variances) {
  Package package;
  for (int32_t i = 0; i < effects; ++i) {
    package.mEffectEntries.Add(Package::EffectEntry{i % 58, 0x15u << i, 0.5f * static_cast<float>(i)});
  }
  for (int32_t i = 0; i < variances; ++i) {
    package.mVarianceEntries.Add(
        Package::VarianceEntry{i % 58, 0x400, 0x80u | static_cast<uint32_t>(i), i % 3 - 1, static_cast<float>(i)});
  }
  return package;
}

const MetaVersionTable& Versions() {
  static const MetaVersionTable sVersions = [] {
    Package package = MakePackage(1, 1);
    return Write(package).mVersions;
  }();
  return sVersions;
}

}  // namespace

FuzzSeedList FuzzSeeds() {
  FuzzStartServices();
  Package empty;
  Package small = MakePackage(2, 3);
  Package larger = MakePackage(9, 20);
  return {Write(empty).mMain, Write(small).mMain, Write(larger).mMain};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!FuzzStartServices() || size > (1u << 20)) return 0;
  std::vector<uint8_t> bytes = FuzzMainSection(data, size, Versions());

  Package package;
  if (!FuzzReadObject(bytes, package)) return 0;

  // The names preloading asks the loader for, at both qualities.
  for (const Package::EffectEntry& e : package.mEffectEntries) {
    for (int32_t quality = 0; quality < 2; ++quality) {
      R7EffectPreloadManager::GetEffectBinaryName(e.mEffectType, e.mFeatures, quality);
    }
  }
  for (const Package::VarianceEntry& v : package.mVarianceEntries) {
    R7EffectPreloadManager::GetEffectBinaryName(v.mEffectType, v.mFeatures, R7EffectManager::GetCurrentQuality());
  }
  return 0;
}
