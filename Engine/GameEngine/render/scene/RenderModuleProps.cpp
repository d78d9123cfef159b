// RenderModuleProps: the writers of the three render modules' default files.
#include "render/scene/RenderModuleProps.h"

#include "core/String.h"
#include "core/Symbol.h"
#include "core/Vector.h"
#include "handles/PropertySet.h"
#include "platform/base/ProgramServices.h"
#include "render/scene/RenderModuleKeys.h"
#include "scene/AgentModules.h"

namespace {

// Last step shared by the writers below. The file name comes from the module value, so a writer
// has to pass the module whose keys it has just set; the result of the write goes back to the
// caller unchanged.
bool Store(const Ptr<ResourceConcreteLocation>& location, AgentModule module, PropertySet& set) {
  return WritePropertySetToLocation(location, String(GetAgentModuleFileName(module)), set);
}

}  // namespace

bool WriteViewportModuleProps(const Ptr<ResourceConcreteLocation>& location) {
  const RenderModuleKeys& k = RenderModuleKeys::Get();
  PropertySet set;
  const Vector2 origin(0.0f, 0.0f);
  const Vector2 size(0.2f, 0.2f);
  const Symbol camera("cam_default");
  const bool relative = true;
  // Values are passed by address, and the type named in the call must match the local's type.
  set.SetKeyValue<Vector2>(k.mViewportOrigin, &origin, true);
  set.SetKeyValue<Vector2>(k.mViewportSize, &size, true);
  // The camera is stored as a Symbol, so the file holds only its name and no link to an agent.
  set.SetKeyValue<Symbol>(k.mViewportCamera, &camera, true);
  set.SetKeyValue<bool>(k.mViewportRelative, &relative, true);
  return Store(location, eModule_Viewport, set);
}

bool WriteAfterEffectModuleProps(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet set;
  const bool selectable = false;
  set.SetKeyValue<bool>(RenderModuleKeys::Get().mSelectable, &selectable, true);
  return Store(location, eModule_AfterEffect, set);
}

bool WriteLightProbeModuleProps(const Ptr<ResourceConcreteLocation>& location) {
  const RenderModuleKeys& k = RenderModuleKeys::Get();
  PropertySet set;
  // The default box is centred on the origin and measures 1 - (-1) = 2 along each axis.
  const Vector3 extentsMin(-1.0f, -1.0f, -1.0f);
  const Vector3 extentsMax(1.0f, 1.0f, 1.0f);
  const bool off = false;
  set.SetKeyValue<Vector3>(k.mLightProbeExtentsMin, &extentsMin, true);
  set.SetKeyValue<Vector3>(k.mLightProbeExtentsMax, &extentsMax, true);
  // One false local serves both switches, so giving them different defaults needs a second
  // variable.
  set.SetKeyValue<bool>(k.mLightProbeEnableProbes, &off, true);
  set.SetKeyValue<bool>(k.mLightProbeExtentsReflection, &off, true);
  return Store(location, eModule_LightProbe, set);
}
