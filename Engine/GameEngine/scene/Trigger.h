// Trigger: the trigger module's attachment. It turns the selection box of its
// agent's Selectable into a trigger volume: once per game frame it tests
// which selectables of the same scene (or only the one agent it targets)
// overlap the volume and calls the Lua functions the agent's keys name when
// one enters or leaves. A hidden agent counts as having left.
//
// Callbacks run inside the step and may do anything: destroy agents (the
// trigger's own included), other triggers or whole scenes. The step never
// holds a raw pointer across a callback: it walks snapshots of weak agent
// references and checks, before each use, that the agent still lives and
// still carries the same attachment. An agent that is destroyed leaves every
// trigger's contents first (ForgetAgent), without an exit call.
//
// Ownership: the agent's node owns its trigger (object data under the empty
// name, made through the type description on the main heap); the agent's
// property set owns the four key callbacks, which the trigger removes when
// it goes. Every trigger is on one global list, in creation order; contents
// hold no count. Threads: main thread only; nothing here locks.
#pragma once

#include <vector>

#include "containers/LinkedList.h"
#include "core/String.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "scene/SceneForward.h"

class Selectable;

class Trigger : public ListNode<Trigger, 0> {
 public:
  Trigger();                                                 // enabled, no agent; appended to the list
  // A copy has the keys' values, the agent and the contents, but no key
  // callbacks; it is appended to the list.
  Trigger(const Trigger& other);
  Trigger& operator=(const Trigger&) = delete;
  ~Trigger();                                                // drops callbacks and contents, no exit call

  // The module's create function: attaches a trigger when the agent's
  // property set inherits moduleProps (directly or through its parents).
  static void CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps);
  // Binds the four key callbacks and takes the keys' present values.
  void SetAgent(const Ptr<Agent>& agent);
  Agent* GetAgent() const { return mpAgent.get(); }

  static void UpdateAll();                                   // the per-frame step of every enabled trigger
  // Entry and exit test of other against own (the trigger agent's selectable).
  void TestSelectable(Selectable* own, Selectable* other);
  // Calls the entry (or exit) function for other. The call may destroy this
  // trigger: nothing after it may touch the object.
  void FireCallback(Selectable* other, bool entered);
  static void ForgetAgent(Agent* agent);                     // its selectable leaves the other triggers
  static void ClearAllContents();                            // every trigger empties, no exit call
  static LinkedList<Trigger, 0>& GetList();

  bool Contains(const Selectable* selectable) const;

  // The key callbacks.
  void SetEnteredCallback(const String& name) { mEnteredCallback = name; }
  void SetExitedCallback(const String& name) { mExitedCallback = name; }
  void SetTargetName(const String& name) { mTargetName = name; }
  void SetEnabled(const bool& enabled) { mbEnabled = enabled; }

  // Members, in the order of the object.
  Ptr<Agent> mpAgent;                                        // no count
  // A plain vector of uncounted pointers: the contents are not stored or
  // described, and ForgetAgent takes an agent's selectable out before it goes.
  std::vector<Selectable*> mContents;                        // inside now, in the order they entered
  String mEnteredCallback;                                   // "Trigger Entered Callback"
  String mExitedCallback;                                    // "Trigger Exited Callback"
  String mTargetName;                                        // "Trigger Target Name": the only agent watched
  bool mbEnabled = true;                                     // "Trigger Enabled"

 private:
  void Remove(const Selectable* selectable);
};

template <> struct MetaTypeName<Trigger> { static constexpr MetaName kName{"Trigger"}; };

// Members mEnteredCallback, mExitedCallback, mTargetName, mbEnabled; the
// standard object operations on the main heap.
template <> struct MetaBuilder<Trigger> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
