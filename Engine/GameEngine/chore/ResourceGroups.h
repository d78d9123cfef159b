// ResourceGroups: the value of the acting key "Resource Groups": per group
// name a float. Acting data creates the key with this type when it is asked
// for and missing; nothing in the engine reads the groups.
//
// Plain value; any thread may use its own.
#pragma once

#include "containers/ContainerDescriptions.h"
#include "containers/Map.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"

struct ResourceGroups {
  Map<String, float> mGroups;                       // group name -> weight
};

template <> struct MetaTypeName<ResourceGroups> { static constexpr MetaName kName{"ResourceGroups"}; };

// Member mGroups; id 4 (does nothing, answers 1).
template <> struct MetaBuilder<ResourceGroups> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
