// The typed property-set accessors the scene and agent code read and write
// their keys with: switches in place (bool), start rotations (Quaternion)
// and names (Symbol). They are the property set's own templates, compiled
// once here (SceneTypedAccessors.cpp) for every caller.
//
// Threads: as the property set (main thread only).
#pragma once

#include "core/Quaternion.h"
#include "core/Symbol.h"
#include "handles/PropertySet.h"

extern template bool* PropertySet::GetKeyValuePtr<bool>(const Symbol& key, bool searchParents);
extern template bool PropertySet::GetKeyValue<Quaternion>(const Symbol& key, Quaternion* out, int32_t mode);
extern template bool PropertySet::GetKeyValue<Symbol>(const Symbol& key, Symbol* out, int32_t mode);
extern template bool PropertySet::SetKeyValue<Quaternion>(const Symbol& key, const Quaternion* value, bool always);
