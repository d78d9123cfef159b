// LightProbe: the light-probe module's attachment. An agent whose property
// set inherits "module_lightprobe.prop" gets one, hung on its scene-graph
// node under the empty name: it marks a box around the agent as a
// light-probe volume and is listed on the scene's light-probe set. It keeps
// the values of the four "LightProbe - ..." keys as they come.
//
// Ownership: the node's object list owns the attachment; the agent's property
// set owns its key callbacks, which Detach removes. Detach runs when the
// attachment goes and when the scene's light-probe set is cleared first.
// Threads: main thread only.
#pragma once

#include "containers/LinkedList.h"
#include "core/Transform.h"
#include "core/Vector.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "scene/SceneForward.h"

class SceneLightProbeSet;

class LightProbe : public ListNode<LightProbe, 0> {
 public:
  LightProbe() = default;                                    // no agent, no scene
  LightProbe(const LightProbe& other);                       // the key values only; attached to nothing
  LightProbe& operator=(const LightProbe&) = delete;
  ~LightProbe();                                             // Detach

  // The module's create function: attaches a new probe when the agent's
  // property set inherits moduleProps (directly or through its parents).
  static void CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps);
  // Joins the agent's scene's light-probe set, binds the four keys and takes
  // their present values.
  void Attach(Agent* agent);
  void Detach();                                             // callbacks removed, agent dropped, set left

  String GetAgentName() const;                               // empty without an agent
  Transform GetWorldTransform() const;                       // the agent's; identity without one

  // The key callbacks.
  void SetExtentsMin(const Vector3& value) { mExtentsMin = value; }
  void SetExtentsMax(const Vector3& value) { mExtentsMax = value; }
  void SetEnableProbes(bool value) { mbEnableProbes = value; }
  void SetExtentsReflection(bool value) { mbExtentsReflection = value; }

  Ptr<Scene> mpScene;                                        // the agent's scene; no count
  Ptr<Agent> mpAgent;                                        // no count
  SceneLightProbeSet* mpProbeSet = nullptr;                  // the set listing it, or null
  Vector3 mExtentsMin;                                       // "LightProbe - Extents Min"
  Vector3 mExtentsMax;                                       // "LightProbe - Extents Max"
  bool mbEnableProbes = false;                               // "LightProbe - Enable Probes"
  bool mbExtentsReflection = false;                          // "LightProbe - Extents Reflection"
};

template <> struct MetaTypeName<LightProbe> { static constexpr MetaName kName{"LightProbe"}; };

// No members; new, delete, construct, copy-construct and destroy.
template <> struct MetaBuilder<LightProbe> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription&) {}
};
