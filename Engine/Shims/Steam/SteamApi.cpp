// SteamApi: the loader. No client library is bound in this build.
#include "Steam/SteamApi.h"

namespace SteamShim {

namespace {

std::unique_ptr<SteamApi> LoadNothing() { return nullptr; }

Loader gLoader = &LoadNothing;

}  // namespace

std::unique_ptr<SteamApi> Load() { return gLoader(); }

void SetLoader(Loader loader) { gLoader = loader != nullptr ? loader : &LoadNothing; }

}  // namespace SteamShim
