// Rollover: the rollover module's attachment. An agent whose property set
// inherits "module_rollover.prop" gets one, hung on its scene-graph node
// under the empty name. It holds, with one lock, the property set the cursor
// takes its look from while it is over the agent ("Rollover Cursor Props"),
// and follows every change of that key through a key callback. The module's
// other keys (mesh, text, text colours) are read by the rollover script
// functions straight from the agent's property set.
//
// Ownership: the node's object list owns the attachment; the agent's property
// set owns the key callback, which the attachment removes when it goes.
// Threads: main thread only.
#pragma once

#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "scene/SceneForward.h"

class ResourceConcreteLocation;

class Rollover {
 public:
  Rollover() = default;
  Rollover(const Rollover& other);               // the agent pointer and the handle, one more lock; no callback
  Rollover& operator=(const Rollover&) = delete;
  ~Rollover();                                   // removes its key callbacks, then lets go of the lock

  // The module's create function: attaches a Rollover when the agent's
  // property set inherits moduleProps (directly or through its parents).
  static void CreateIfKeyed(Agent* agent, const Handle<PropertySet>& moduleProps);

  // Binds the attachment to agent: registers the "Rollover Cursor Props" key
  // callback, takes the key's present value and brings its set into memory.
  void SetAgent(const Ptr<Agent>& agent);
  // The key callback: the lock moves from the old set to the new one.
  void SetCursorProps(const Handle<PropertySet>& props);
  const HandleLock<PropertySet>& GetCursorProps() const { return mhCursorProps; }
  Agent* GetAgent() const { return mpAgent.get(); }

  Ptr<Agent> mpAgent;
  HandleLock<PropertySet> mhCursorProps;
};

template <> struct MetaTypeName<Rollover> { static constexpr MetaName kName{"Rollover"}; };

// No members; new, delete, construct, copy-construct and destroy.
template <> struct MetaBuilder<Rollover> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription&) {}
};

// Write "module_rollover.prop" (the five rollover keys with their defaults)
// and "module_animation.prop" (an empty set) into location. False when a
// file cannot be written.
bool WriteRolloverModuleProps(const Ptr<ResourceConcreteLocation>& location);
bool WriteAnimationModuleProps(const Ptr<ResourceConcreteLocation>& location);
