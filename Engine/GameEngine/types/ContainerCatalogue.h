// ContainerCatalogue: the container types whose descriptions the engine builds
// at start-up, and the call that builds them.
//
// RegisterContainerTypes is called once by the engine's type registration at
// start-up. It asks for the descriptions of the start-up list in its fixed
// order (83 places naming 82 types: Map<int,String> stands at places 54 and
// 56, and the second request answers the description the first built), so
// that streams and property values naming these types by Symbol find them
// from the first load on. Every other described container type enters the
// registry on its first use.
//
// Threads: start-up, on the main thread; the getters themselves are safe from
// any thread.
#pragma once

#include <cstdint>

class MetaClassDescription;

struct ContainerCatalogueEntry {
  int32_t mPlace;                          // 1-based place in the start-up list
  const char* mpName;                      // the registry name
  MetaClassDescription* (*mpGetter)();     // the description getter
};

// The start-up list, all 83 places in order; *count receives 83.
const ContainerCatalogueEntry* GetContainerStartupList(int32_t* count);

// Calls the getter of every place, in order. Answers the number of getter
// calls made (83).
int32_t RegisterContainerTypes();
