// PathTo: the path-to agent module, the per-agent settings of walking to a
// point. An agent whose properties inherit "module_path_to.prop" gets one on
// its node (object data, empty name); it mirrors five agent keys: "Enable
// Pathing", "Distance Traveled", "Max Path Length", "Walk Radius" and "Use
// Direction" (the local direction from which the agent is used). The path
// mover reads it before every walk and adds each walked distance to
// "Distance Traveled".
//
// Ownership: the node owns it; it holds a reference to its agent and one key
// callback per mirrored key, removed when it goes. Threads: main thread.
#pragma once

#include "core/Vector.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "scene/SceneForward.h"

class ResourceConcreteLocation;

class PathTo {
 public:
  PathTo() = default;
  PathTo(const PathTo& other);                      // the agent reference and every field; no callbacks
  PathTo& operator=(const PathTo&) = delete;
  ~PathTo();                                        // callbacks removed, agent dropped

  static void CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps);
  static void FillModuleProperties(PropertySet& set);  // the six keys and their defaults
  static bool WriteModuleProperties(const Ptr<ResourceConcreteLocation>& location);
  static PathTo* FindOn(const Agent* agent);        // the agent's module, or null

  void SetAgent(const Ptr<Agent>& agent);           // binds the keys and takes their values

  void StoreEnablePathing(const bool& on) { mEnablePathing = on; }
  void StoreDistanceTraveled(const float& d) { mDistanceTraveled = d; }
  void StoreMaxPathLength(const float& d) { mMaxPathLength = d; }
  void StoreRadius(const float& r) { mRadius = r; }
  void StoreUseDir(const Vector3& v) { mUseDir = v; }

  Ptr<Agent> mpAgent;
  bool mEnablePathing = true;
  float mDistanceTraveled = 0.0f;
  float mMaxPathLength = 1000.0f;
  float mRadius = 0.0f;
  Vector3 mUseDir;
};

template <> struct MetaTypeName<PathTo> { static constexpr MetaName kName{"PathTo"}; };

// Members mEnablePathing, mDistanceTraveled, mMaxPathLength, mRadius, mUseDir;
// the standard object operations.
template <> struct MetaBuilder<PathTo> { static void BuildTypeDescription(MetaClassDescription& d); };
