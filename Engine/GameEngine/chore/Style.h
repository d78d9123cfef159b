// Style: the agent module that turns an agent's style keys into idles. Five
// slots, each with an idle key ("Style Idle" .. "Style Idle5": a palette
// class "Class (Group)" of the slot's guide, or an animation or chore) and a
// guide key ("Style Guide" .. "Style Guide5"), drive the acting palette run
// time; "Style Idles On" switches them; "Style Base Idle" plays under
// everything at priority -999; "User Idle 1" .. "User Idle 5" are aliases an
// idle key may name.
//
// A persistent slot reacts to every change of its keys. Any other slot
// reacts only while an animation or chore animates one of its keys: the
// animation manager hands such values over (AddAnimatedValue) and says when
// the controller's values go (RemoveValuesOf); a slot whose driving chore
// ends is cleared and "Style Idles On" turned off. Scripts choose the
// behaviour per slot and may take manual control of "Style Idles On". Both
// process-wide settings start false and are never reset during a run.
//
// Ownership: the agent's node owns the module (object data under the empty
// name); the module holds counts on its agent and on the controllers that
// drive its keys. It plays its base idle itself and never keeps a status.
// Threads: main thread (property callbacks, the animation manager, scripts).
#pragma once

#include <cstdint>

#include "core/String.h"
#include "core/Symbol.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"

class Agent;
class PlaybackController;
class PropertySet;
class ResourceConcreteLocation;
class StyleGuide;

class Style {
 public:
  static constexpr int32_t kSlotCount = 5;
  static constexpr int32_t kBaseIdlePriority = -999;

  Style() = default;
  Style(const Style& other) = default;              // every field; counts taken
  Style& operator=(const Style& other) = default;
  ~Style();                                         // drops driven keys, callbacks, counts

  // The module's create function: only for agents inheriting moduleProps.
  static void CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps);
  static Style* FindForAgent(const Agent* agent);   // the module on the agent's node, or null
  // Writes "module_style.prop" with the module's keys and their defaults.
  static bool WriteDefaultModuleProperties(const Ptr<ResourceConcreteLocation>& location);

  // An animation on controller animates key: false when another controller
  // already drives it; true (and nothing done) for keys not of a slot.
  bool AddAnimatedValue(const Ptr<PlaybackController>& controller, const Symbol& key);
  void RemoveValuesOf(PlaybackController* controller);  // the keys controller drove are let go

  static void SetPersistentBehavior(bool on, int32_t slot);   // slot 0 to 4; negative: all five; 5 and up: nothing
  static void SetManualControl(bool on);                      // on also makes all five slots persistent
  static bool IsPersistent(int32_t slot);                     // false outside 0 to 4
  static bool IsManualControl();

  // Key callbacks (slot index N from 0).
  void OnStyleIdlesOnChanged(bool on);
  template <int32_t N> void OnStyleIdleChanged(const String& value);
  template <int32_t N> void OnStyleGuideChanged(const String& value);
  void OnUserIdleChanged(const String& value);

  Ptr<Agent> mpAgent;
  Ptr<PlaybackController> mpBaseIdleController;
  String mSlotGuideNames[kSlotCount];               // the last value seen of each guide key
  Ptr<PlaybackController> mIdleKeyControllers[kSlotCount];   // what drives each idle key
  Ptr<PlaybackController> mGuideKeyControllers[kSlotCount];  // what drives each guide key

 private:
  PropertySet* Props() const;                       // the agent's property set, or null
  void RegisterSlotCallbacks(PropertySet& props, int32_t slot, bool user);
  void SetStyleIdle(int32_t slot, const String& guideName, const String& value);  // slot from 1
  void ApplyPersistentSlots();
  void ClearSlot(int32_t slot);                     // slot from 1
  void StartBaseIdle();
  void StopBaseIdle();
  String ResolveIdleName(const String& value) const;
  static void SetIdlesOnKey(PropertySet& props, bool on);
  static Handle<StyleGuide> GetStyleGuideHandle(const String& fileName);
};

template <> struct MetaTypeName<Style> { static constexpr MetaName kName{"Style"}; };
// No members; made, copied and deleted by type (object data).
template <> struct MetaBuilder<Style> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};
