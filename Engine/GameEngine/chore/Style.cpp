/*
 * Keeps an agent's idle slots in step with its property keys and passes each choice to the acting
 * palette run time. Key callbacks arrive with a slot index from 0 and end in SetStyleIdle or
 * ClearSlot, which count slots from 1. The process-wide persistence flags decide whether a slot
 * listens from the creation of its module or only while a controller drives one of its keys. The
 * guide name must be known before an idle can start, so a guide change on a persistent slot
 * applies the slots again. Activation can run callbacks that end the module, hence the repeated
 * Props calls and the local copies.
 */
#include "chore/Style.h"

#include "animation/playback/Animation.h"
#include "animation/playback/PlaybackController.h"
#include "chore/ActingKeys.h"
#include "chore/ActingPaletteClassStatus.h"
#include "chore/AnimOrChore.h"
#include "chore/Chore.h"
#include "chore/ChoreDialogHooks.h"
#include "chore/StyleGuide.h"
#include "handles/PropertySet.h"
#include "meta/MetaClassDescription.h"
#include "platform/base/ProgramServices.h"
#include "resources/ResourceAddress.h"
#include "scene/Agent.h"
#include "scene/Node.h"

namespace {

bool gPersistent[Style::kSlotCount] = {};
bool gManualControl = false;

using StringCallback = MethodTypedImpl<Style, const String&>;
using BoolCallback = MethodTypedImpl<Style, bool>;
using StringMethod = void (Style::*)(const String&);

// These tables turn a run-time slot index into the matching template instance. Adding and removing
// a callback both take the method from here, so the removal describes the same callback that was
// added.
constexpr StringMethod kIdleMethods[Style::kSlotCount] = {
    &Style::OnStyleIdleChanged<0>, &Style::OnStyleIdleChanged<1>, &Style::OnStyleIdleChanged<2>,
    &Style::OnStyleIdleChanged<3>, &Style::OnStyleIdleChanged<4>};
constexpr StringMethod kGuideMethods[Style::kSlotCount] = {
    &Style::OnStyleGuideChanged<0>, &Style::OnStyleGuideChanged<1>, &Style::OnStyleGuideChanged<2>,
    &Style::OnStyleGuideChanged<3>, &Style::OnStyleGuideChanged<4>};

float PreferenceFloat(const Symbol& key, float fallback) {
  // The fallback is also the output variable: without preferences it comes back as it was passed
  // in.
  if (PropertySet* preferences = GetActingPreferences()) preferences->GetKeyValue<float>(key, &fallback, 1);
  return fallback;
}

// The legacy dialog instance the statuses started now belong to; -1 none.
int32_t CurrentDialogID() {
  auto active = GetChoreDialogHooks().mpActiveDialogInstanceID;
  return active ? active() : -1;
}

// The slot index of a slot key and whether it is the idle key.
bool FindSlotKey(const Symbol& key, int32_t& slot, bool& isIdle) {
  // Both key kinds are searched together, and slot and isIdle are written only on a match. The
  // second idle key, for example, gives slot 1 and isIdle true.
  for (int32_t s = 0; s < Style::kSlotCount; ++s) {
    if (key == ActingKeys::kStyleIdle[s] || key == ActingKeys::kStyleGuide[s]) {
      slot = s;
      isIdle = key == ActingKeys::kStyleIdle[s];
      return true;
    }
  }
  return false;
}

}  // namespace

// --- Process-wide settings ------------------------------------------------------------------------

void Style::SetPersistentBehavior(bool on, int32_t slot) {
  if (slot >= kSlotCount) return;
  if (slot >= 0) {
    gPersistent[slot] = on;
    return;
  }
  for (bool& persistent : gPersistent) persistent = on;
}

void Style::SetManualControl(bool on) {
  gManualControl = on;
  // Switching manual control off again leaves the five slots persistent; that takes a separate
  // SetPersistentBehavior call.
  if (on) SetPersistentBehavior(true, -1);
}

bool Style::IsPersistent(int32_t slot) { return slot >= 0 && slot < kSlotCount && gPersistent[slot]; }

bool Style::IsManualControl() { return gManualControl; }

// --- Creation and destruction ---------------------------------------------------------------------

void Style::CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps) {
  if (!agent || !agent->GetNode()) return;
  PropertySet* props = agent->GetAgentProperties();
  if (!props || !props->IsMyParent(moduleProps, true)) return;
  // From here the module has its agent, which the destructor needs to reach the property set and
  // take the callbacks off again if attaching to the node fails.
  auto* module = new Style;
  module->mpAgent = Ptr<Agent>(agent);
  props->AddKeyCallback(ActingKeys::kStyleIdlesOn, new BoolCallback(module, &Style::OnStyleIdlesOnChanged));
  for (int32_t slot = 0; slot < kSlotCount; ++slot) {
    // Persistence is read at this moment, so it has to be set before the module is created for the
    // slot's keys to be watched from the start.
    if (IsPersistent(slot)) module->RegisterSlotCallbacks(*props, slot, true);
  }
  if (!agent->GetNode()->AddObjData(module, Symbol())) {
    delete module;
    return;
  }
  // Comes last, when the node already owns the module, because these callbacks may start idles at
  // once. An idle value that arrives before its guide name does nothing; the guide's callback then
  // applies the persistent slots.
  props->CallCallbacks(module);
}

Style* Style::FindForAgent(const Agent* agent) {
  Node* node = agent ? agent->GetNode() : nullptr;
  return node ? node->GetObjData<Style>(Symbol()) : nullptr;
}

Style::~Style() {
  // The driven keys go first, since RemoveValuesOf still needs the agent and its property set. A
  // controller that drives several keys is released from all of them by its first call, and the
  // later tests then find null.
  for (int32_t slot = 0; slot < kSlotCount; ++slot) {
    if (mIdleKeyControllers[slot]) RemoveValuesOf(mIdleKeyControllers[slot].get());
    if (mGuideKeyControllers[slot]) RemoveValuesOf(mGuideKeyControllers[slot].get());
  }
  if (PropertySet* props = Props()) props->RemoveAllCallbacks(this);
  mpBaseIdleController = nullptr;  // not faded: the agent goes with it
  mpAgent = nullptr;
}

bool Style::WriteDefaultModuleProperties(const Ptr<ResourceConcreteLocation>& location) {
  using namespace ActingKeys;
  PropertySet set;
  const bool off = false;
  const String empty;
  set.SetKeyValue<bool>(kStyleIdlesOn, &off, true);
  for (int32_t slot = 0; slot < kSlotCount; ++slot) {
    set.SetKeyValue<String>(kStyleIdle[slot], &empty, true);
    set.SetKeyValue<String>(kStyleGuide[slot], &empty, true);
  }
  const AnimOrChore none;
  set.SetKeyValue<AnimOrChore>(kStyleBaseIdle, &none, true);
  for (const Symbol& key : kUserIdle) set.SetKeyValue<String>(key, &empty, true);
  return WritePropertySetToLocation(location, String("module_style.prop"), set);
}

PropertySet* Style::Props() const { return mpAgent ? mpAgent->GetAgentProperties() : nullptr; }

void Style::RegisterSlotCallbacks(PropertySet& props, int32_t slot, bool user) {
  props.AddKeyCallback(ActingKeys::kStyleIdle[slot], new StringCallback(this, kIdleMethods[slot]));
  props.AddKeyCallback(ActingKeys::kStyleGuide[slot], new StringCallback(this, kGuideMethods[slot]));
  // Alias keys are watched only for slots registered as persistent at creation. Since an idle key
  // may name an alias of another number, the callback applies all persistent slots and not just
  // this one.
  if (user) props.AddKeyCallback(ActingKeys::kUserIdle[slot], new StringCallback(this, &Style::OnUserIdleChanged));
}

// --- Key callbacks --------------------------------------------------------------------------------

void Style::OnStyleIdlesOnChanged(bool on) {
  if (on) {
    ApplyPersistentSlots();
    StartBaseIdle();
    return;
  }
  // Slots driven by a controller are left alone here; RemoveValuesOf clears those when their
  // controller goes.
  for (int32_t slot = 0; slot < kSlotCount; ++slot) {
    if (IsPersistent(slot)) ClearSlot(slot + 1);
  }
  StopBaseIdle();
}

template <int32_t N>
void Style::OnStyleIdleChanged(const String& value) {
  // N counts from 0 and SetStyleIdle from 1. The guide name is passed as a copy because the
  // activation may change or end the module that holds the original.
  SetStyleIdle(N + 1, String(mSlotGuideNames[N]), value);
}

template <int32_t N>
void Style::OnStyleGuideChanged(const String& value) {
  // A repeated name is dropped, so it restarts nothing. For a slot that is not persistent the new
  // name is only remembered and takes effect with the next change of its idle key.
  if (value == mSlotGuideNames[N]) return;
  mSlotGuideNames[N] = value;
  if (IsPersistent(N)) ApplyPersistentSlots();
}

void Style::OnUserIdleChanged(const String&) { ApplyPersistentSlots(); }

// --- Slots ----------------------------------------------------------------------------------------

void Style::ApplyPersistentSlots() {
  for (int32_t slot = 0; slot < kSlotCount; ++slot) {
    PropertySet* props = Props();  // again each time: a slot's change may run any callback
    if (!props) return;
    if (!IsPersistent(slot)) continue;
    String value;
    props->GetKeyValue<String>(ActingKeys::kStyleIdle[slot], &value, 1);
    SetStyleIdle(slot + 1, String(mSlotGuideNames[slot]), value);
  }
}

String Style::ResolveIdleName(const String& value) const {
  PropertySet* props = Props();
  // The value itself is tried as a key name, one level deep. If the idle key holds "User Idle 2"
  // and that key holds "Happy (Calm)", the result is "Happy (Calm)", which is not looked up again.
  // A value that names no string key is returned unchanged.
  const String* alias = props && !value.empty() ? props->GetKeyValuePtr<String>(Symbol(value.c_str()), true) : nullptr;
  return alias ? *alias : value;
}

void Style::SetStyleIdle(int32_t slot, const String& guideName, const String& value) {
  PropertySet* props = Props();
  // Without a guide name nothing starts, not even an animation or chore that would never consult
  // the guide.
  if (guideName.empty() || !props) return;
  bool on = false;
  props->GetKeyValue<bool>(ActingKeys::kStyleIdlesOn, &on, 1);
  if (!on) return;
  const String agentName = mpAgent->GetName();  // a copy: activation may run callbacks that end this module
  const String resolved = ResolveIdleName(value);
  // The extension decides the route: an animation or chore file is played directly, and everything
  // else, including a name with no known extension, is read as a palette class.
  MetaClassDescription* type = MetaClassDescription::FindByExtension(resolved.Extension().c_str());
  if (type && (type == GetTypeDescription<Animation>() || type == GetTypeDescription<Chore>())) {
    AnimOrChore idle;
    idle.SetFromAddress(ResourceAddress(resolved), type);
    ActingPaletteClass::ActivateIdle(slot, agentName, idle, CurrentDialogID());
    return;
  }
  // The agent's property set and the guide stay locked while the class is
  // looked up and started.
  const HandleLock<PropertySet> agentProps(mpAgent->GetAgentPropertiesHandle());
  const HandleLock<StyleGuide> guide(GetStyleGuideHandle(StyleGuide::GetFileName(guideName)));
  StyleGuide* styleGuide = guide.Get();
  if (!styleGuide) return;
  String className, groupName;
  bool hasGroup = false;
  StyleGuide::SplitClassAndGroup(resolved, className, groupName, hasGroup);
  ActingPaletteClass* paletteClass = styleGuide->FindPaletteClass(className);
  // With "Happy (Calm)" the class is "Happy" and the group "Calm". The id stays -1 when no group
  // is written or the class has none of that name. An unknown class goes on as null, the same
  // class argument that ClearSlot uses.
  int32_t groupID = -1;
  if (paletteClass && hasGroup) {
    if (const ActingPaletteGroup* group = paletteClass->FindGroupByName(groupName)) groupID = group->miUniqueID;
  }
  ActingPaletteClass::Activate(slot, agentName, guide, paletteClass, groupID, CurrentDialogID());
}

void Style::ClearSlot(int32_t slot) {
  if (!mpAgent) return;
  const String agentName = mpAgent->GetName();
  // Calls Activate directly because SetStyleIdle returns early once the idles are off, which is
  // just when OnStyleIdlesOnChanged needs slots cleared.
  ActingPaletteClass::Activate(slot, agentName, Handle<StyleGuide>(), nullptr, -1, -1);
}

Handle<StyleGuide> Style::GetStyleGuideHandle(const String& fileName) {
  return Handle<StyleGuide>(ResourceAddress(fileName));
}

void Style::SetIdlesOnKey(PropertySet& props, bool on) {
  if (IsManualControl()) return;
  props.SetKeyValue<bool>(ActingKeys::kStyleIdlesOn, &on, true);
}

// --- Base idle ------------------------------------------------------------------------------------

void Style::StartBaseIdle() {
  PropertySet* props = Props();
  // A controller already held means the base idle is running, so switching the idles on twice does
  // not start a second one.
  if (mpBaseIdleController || !props) return;
  const AnimOrChore* base = props->GetKeyValuePtr<AnimOrChore>(ActingKeys::kStyleBaseIdle, true);
  if (!base) return;
  const float time = PreferenceFloat(ActingKeys::kStyleBaseIdleTransitionTime, 0.5f);
  mpBaseIdleController = ActingPaletteClass::PaletteClassStatus::PlayIdle(*base, HandleBase(), kBaseIdlePriority,
                                                                         mpAgent->GetName(), time, false);
}

void Style::StopBaseIdle() {
  if (!mpBaseIdleController) return;
  // The local pointer keeps the controller alive through the fade after the field is emptied; with
  // the field empty, StartBaseIdle can start a new base idle. Both directions read the same
  // preference key but fall back to different times, 0.5 in and 1.5 out.
  const Ptr<PlaybackController> controller = mpBaseIdleController;
  mpBaseIdleController = nullptr;
  controller->FadeOut(PreferenceFloat(ActingKeys::kStyleBaseIdleTransitionTime, 1.5f), PlaybackController::eFadeLinear);
}

// --- Animated keys --------------------------------------------------------------------------------

bool Style::AddAnimatedValue(const Ptr<PlaybackController>& controller, const Symbol& key) {
  int32_t slot = 0;
  bool isIdle = false;
  if (!FindSlotKey(key, slot, isIdle)) return true;
  Ptr<PlaybackController>& driver = isIdle ? mIdleKeyControllers[slot] : mGuideKeyControllers[slot];
  // The first controller keeps the key until RemoveValuesOf; a second request is refused even when
  // it comes from the same controller.
  if (driver) return false;
  driver = controller;
  PropertySet* props = Props();
  if (!props) return true;
  if (!props->ExistKey(key, true)) {
    const String empty;
    props->SetKeyValue<String>(key, &empty, true);
  }
  if (isIdle) SetIdlesOnKey(*props, true);
  // Switching the idles on may have run callbacks, so the property set is fetched again. The
  // callback added here lasts until RemoveValuesOf takes it off.
  if (!IsPersistent(slot) && (props = Props())) {
    props->AddKeyCallback(key, new StringCallback(this, isIdle ? kIdleMethods[slot] : kGuideMethods[slot]));
  }
  return true;
}

void Style::RemoveValuesOf(PlaybackController* controller) {
  if (!controller) return;
  // Emptying the fields below could drop the last count while the loop still compares against this
  // controller.
  const Ptr<PlaybackController> hold(controller);
  for (int32_t slot = 0; slot < kSlotCount; ++slot) {
    const bool persistent = IsPersistent(slot);
    if (mIdleKeyControllers[slot].get() == controller) {
      if (PropertySet* props = Props()) {
        const Symbol& key = ActingKeys::kStyleIdle[slot];
        // The callback goes before the key is emptied further down, so that write does not come
        // back into OnStyleIdleChanged.
        if (!persistent) props->RemoveKeyCallback(key, StringCallback(this, kIdleMethods[slot]));
        const ActingPaletteClass::PaletteClassStatus* latest =
            ActingPaletteClass::GetLatestStatus(slot + 1, mpAgent->GetName());
        // A status started during a dialog is stopped by the dialog's end.
        if (!latest || latest->mDialogID == -1) {
          SetIdlesOnKey(*props, false);
          if (!persistent) {
            const String empty;
            if ((props = Props())) props->SetKeyValue<String>(key, &empty, true);
            // Needed because the callback is already gone and emptying the key no longer stops the
            // idle. A persistent slot is instead cleared through the callback of the idles-on key.
            if (latest) ClearSlot(slot + 1);
          }
        }
      }
      mIdleKeyControllers[slot] = nullptr;
    }
    if (mGuideKeyControllers[slot].get() == controller) {
      PropertySet* props = Props();
      if (props && !persistent) {
        const Symbol& key = ActingKeys::kStyleGuide[slot];
        // With the callback removed first, emptying the key does not reach OnStyleGuideChanged,
        // and mSlotGuideNames keeps the last name.
        props->RemoveKeyCallback(key, StringCallback(this, kGuideMethods[slot]));
        const String empty;
        props->SetKeyValue<String>(key, &empty, true);
      }
      mGuideKeyControllers[slot] = nullptr;
    }
  }
}
