// The fixed names of the animation area: the default property files it
// owns, the chore-resource key that names a transition map, and the 32
// animation groups the engine defines (the keys of the group file, each a
// ResourceGroupInfo). Also the writers of the two default files, an
// authoring step that the start-up and the frame loop never run.
//
// Threads: the names are made before the engine starts and never change;
// the writers run on the main thread.
#pragma once

#include <cstdint>

#include "core/Symbol.h"
#include "handles/Ptr.h"

class ResourceConcreteLocation;

namespace AnimationNames {
inline constexpr const char* kAnimationModuleFileName = "module_animation.prop";
inline constexpr const char* kTransitionMapModuleFileName = "module_transition_map.prop";
inline constexpr const char* kGroupFileName = "anim_group_properties.prop";
inline constexpr const char* kGroupFileLocation = "<Project>/Properties/Primitives/";
inline constexpr const char* kTransitionMapKeyName = "Transition Map- Map";

constexpr int32_t kGroupCount = 32;
// The group names in their order ("AG_ArmLeft" ... "AG_ThumbRight").
extern const char* const kGroupNames[kGroupCount];

const Symbol& TransitionMapKey();                  // "Transition Map- Map"
const Symbol& GroupName(int32_t index);            // the Symbol of kGroupNames[index]; empty outside 0..31

// "module_transition_map.prop" into location (the transition-map key with
// an empty map handle) and "anim_group_properties.prop" into the location
// named kGroupFileLocation, or the one given (one ResourceGroupInfo per
// group, in order). False when a file could not be written or its location
// is missing.
bool WriteTransitionMapModuleProps(const Ptr<ResourceConcreteLocation>& location);
bool WriteAnimationGroupProps();
bool WriteAnimationGroupProps(const Ptr<ResourceConcreteLocation>& location);
}  // namespace AnimationNames
