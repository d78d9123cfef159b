// StyleGuideMapper: the resource (extension "sgm") that lets a project
// replace style guides without touching the data that names them: it maps a
// guide to the guide that stands in for it. The preference "Style Guide
// Override Map" names the project's mapper; GetStyleGuideOverride asks it.
// Overrides are not followed in chains.
//
// An ordinary cached resource. Threads: main thread.
#pragma once

#include "chore/StyleGuide.h"
#include "containers/ContainerDescriptions.h"
#include "containers/Map.h"
#include "handles/Handle.h"
#include "handles/HandleDescriptions.h"
#include "meta/MetaClassDescription.h"

struct StyleGuideMapper {
  Map<Handle<StyleGuide>, Handle<StyleGuide>> mStyleGuideMap;  // guide -> its replacement, by name
};

template <> struct MetaTypeName<StyleGuideMapper> { static constexpr MetaName kName{"StyleGuideMapper"}; };

// Extension "sgm"; member mStyleGuideMap.
template <> struct MetaBuilder<StyleGuideMapper> {
  static void BuildTypeDescription(MetaClassDescription& d);
};

// The guide that replaces `guide` in the project's mapper, or an empty
// handle (no preferences, no key, no mapper, no entry). The answer may
// itself name a guide that cannot load: callers use it only when it loads.
Handle<StyleGuide> GetStyleGuideOverride(const Handle<StyleGuide>& guide);
