// RenderModuleProps: the default property files of the viewport, after-effect
// and light-probe modules. An agent takes part in one of these modules when
// its property set inherits the module's file; the file's keys are the
// module's defaults, which the agent's own keys override.
//
// Writing them is an authoring step (tools that lay out a game's data); the
// engine itself only reads the files. Each writer builds a fresh set with the
// module's keys in their fixed order and stores it at the location, merged
// into a file that is there already.
//
// Threads: main thread (synchronous writes).
#pragma once

#include "handles/Ptr.h"

class ResourceConcreteLocation;

// "module_viewport.prop": "Viewport Origin" (0, 0), "Viewport Size"
// (0.2, 0.2), "Viewport Camera" "cam_default", "Viewport Relative" true.
bool WriteViewportModuleProps(const Ptr<ResourceConcreteLocation>& location);
// "module_after_effect.prop": "Selectable" false.
bool WriteAfterEffectModuleProps(const Ptr<ResourceConcreteLocation>& location);
// "module_lightprobe.prop": "LightProbe - Extents Min" (-1, -1, -1),
// "LightProbe - Extents Max" (1, 1, 1), "LightProbe - Enable Probes" false,
// "LightProbe - Extents Reflection" false.
bool WriteLightProbeModuleProps(const Ptr<ResourceConcreteLocation>& location);
