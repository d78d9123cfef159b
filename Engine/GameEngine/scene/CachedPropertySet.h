// The property sets that agents and scenes keep in the object cache under a
// made-up name (an agent's property set, an agent's runtime set): found by
// name, or made and registered in memory when the cache has none loaded.
// Threads: main thread only.
#pragma once

#include "core/Symbol.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"

// The loaded set cached under name, else a new empty set (mPropertyFlags =
// newFlags) registered under it; an empty handle without a handle table.
// *pMade tells whether the set was made now.
Handle<PropertySet> FindOrMakeCachedPropertySet(const Symbol& name, uint32_t newFlags, bool* pMade = nullptr);
