/*
 * Instantiates the four property-set accessors that the header declares extern; a caller that sees
 * only those declarations needs these definitions to link.
 */
#include "scene/SceneTypedAccessors.h"

#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"

template bool* PropertySet::GetKeyValuePtr<bool>(const Symbol& key, bool searchParents);
template bool PropertySet::GetKeyValue<Quaternion>(const Symbol& key, Quaternion* out, int32_t mode);
template bool PropertySet::GetKeyValue<Symbol>(const Symbol& key, Symbol* out, int32_t mode);
template bool PropertySet::SetKeyValue<Quaternion>(const Symbol& key, const Quaternion* value, bool always);
