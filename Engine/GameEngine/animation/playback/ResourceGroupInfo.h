// ResourceGroupInfo: what the engine knows about one animation group (a named
// set of bones such as "AG_Head"): the colour tools show it in and the
// priority with which transition maps weigh it. The values are the keys of
// the property set "anim_group_properties.prop", one key per group name.
//
// Plain data; made and copied through its type description like any value
// of a property key. Threads: any; the lookup below runs on the main thread.
#pragma once

#include <cstdint>

#include "core/Color.h"
#include "core/Symbol.h"
#include "meta/MetaClassDescription.h"

struct ResourceGroupInfo {
  Color mColor;                                    // opaque black until set
  int32_t mPriority = 0;                           // a new value has priority 0, never garbage
};

template <> struct MetaTypeName<ResourceGroupInfo> { static constexpr MetaName kName{"ResourceGroupInfo"}; };

// Members mColor and mPriority; flag 4; the standard object operations on
// the main heap.
template <> struct MetaBuilder<ResourceGroupInfo> {
  static void BuildTypeDescription(MetaClassDescription& d);
};

namespace AnimationGroups {
// The priority of the group named `group` in "anim_group_properties.prop"
// (its parents included). False, and *priority 0, when the key is missing or
// holds another type; false, *priority untouched, when the file cannot be
// loaded.
bool LookUpPriority(const Symbol& group, int32_t* priority);
}  // namespace AnimationGroups
