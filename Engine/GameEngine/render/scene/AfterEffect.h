// AfterEffect: the after-effect module's attachment. It records per agent
// whether the agent is selectable for after effects ("Selectable", also set
// by the script function RenderSetAgentSelectableAE). Every attachment is on
// one global list, which nothing walks.
//
// Ownership: the agent's node owns it as object data under the empty name;
// the agent's property set owns its key callback, removed when it goes.
// Threads: main thread only.
#pragma once

#include "containers/LinkedList.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "scene/SceneForward.h"

class AfterEffect : public ListNode<AfterEffect, 0> {
 public:
  AfterEffect();                                            // appended to the global list
  AfterEffect(const AfterEffect&) = delete;
  AfterEffect& operator=(const AfterEffect&) = delete;
  ~AfterEffect();                                           // callbacks removed, list left

  static void CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps);
  void Attach(Agent* agent);
  static int32_t GetCount();                                // attachments alive
  static AfterEffect* Find(Agent* agent);                   // the agent's attachment, or null

  void SetSelectable(bool value) { mSelectable = value; }

  Ptr<Agent> mpAgent;                                       // no count
  bool mSelectable = false;
};

template <> struct MetaTypeName<AfterEffect> { static constexpr MetaName kName{"AfterEffect"}; };

// Member mSelectable.
template <> struct MetaBuilder<AfterEffect> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
