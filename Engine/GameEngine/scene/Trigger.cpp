// Trigger: the trigger volumes' per-frame test and their Lua calls.
#include "scene/Trigger.h"

#include <algorithm>

#include "core/Geometry.h"
#include "handles/FunctionBase.h"
#include "handles/WeakPointer.h"
#include "meta/MetaMemberDescription.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/Selectable.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"

namespace {

const Symbol kEnteredCallbackKey("Trigger Entered Callback");
const Symbol kExitedCallbackKey("Trigger Exited Callback");
const Symbol kTargetNameKey("Trigger Target Name");
const Symbol kEnabledKey("Trigger Enabled");

// A key callback of the trigger. A key value of another type than the
// member's reaches the setter as the member type's default instead of being
// misread.
template <class A>
class TriggerKeyCallback final : public MethodOptimizedImpl<Trigger, void (*)(const A&)> {
 public:
  using MethodOptimizedImpl<Trigger, void (*)(const A&)>::MethodOptimizedImpl;
  void Call(const void* value, MetaClassDescription* valueType) override {
    if (valueType && valueType != GetTypeDescription<A>()) value = nullptr;
    MethodOptimizedImpl<Trigger, void (*)(const A&)>::Call(value, valueType);
  }
};

// A trigger as the step holds it across Lua calls: its agent by weak
// pointer and the trigger by address.
struct TriggerRef {
  WeakPtr<Agent> mAgent;
  Trigger* mpTrigger;
};

// The trigger, when its agent still lives and still carries it; else null.
// Compares addresses only: the trigger may be gone.
Trigger* StillAttached(const TriggerRef& ref) {
  Agent* agent = ref.mAgent.Get();
  if (!agent || agent->IsBeingDestroyed() || !agent->GetNode()) return nullptr;
  Trigger* attached = agent->GetNode()->GetObjData<Trigger>(Symbol());
  return attached == ref.mpTrigger ? attached : nullptr;
}

Ptr<ScriptObject> ScriptObjectOf(Agent* agent) {
  return ScriptManager::RetrieveScriptObject(agent, GetTypeDescription<Agent>());
}

// One trigger's turn. Every Lua call may destroy the trigger, its agent, its
// selectable, the other agents or the scene: each is checked again before
// it is used.
void RunTurn(const TriggerRef& self) {
  Trigger* trigger = StillAttached(self);
  if (!trigger || !trigger->mbEnabled) return;
  Agent* agent = self.mAgent.Get();
  const WeakPtr<Selectable> own(Selectable::FindForAgent(agent));
  if (!own) return;  // without its own box the trigger has no volume
  const WeakPtr<Scene> scene(agent->GetScene());

  if (!trigger->mTargetName.empty()) {
    Scene::AgentInfo* record = scene ? scene->FindAgent(Symbol(trigger->mTargetName)) : nullptr;
    Selectable* target = record ? Selectable::FindForAgent(record->mpAgent.get()) : nullptr;
    if (target) trigger->TestSelectable(own.Get(), target);
    return;
  }

  // The list is read once; entries that go away during the calls are passed over.
  std::vector<WeakPtr<Selectable>> others;
  others.reserve(static_cast<size_t>(Selectable::GetList().GetCount()));
  for (Selectable* s = Selectable::GetList().GetHead(); s; s = LinkedList<Selectable, 0>::Next(s)) {
    if (s != own.Get() && s->mpAgent && s->mpAgent->GetScene() == scene.Get()) others.emplace_back(s);
  }
  for (const WeakPtr<Selectable>& ref : others) {
    trigger = StillAttached(self);
    if (!trigger || !own || !scene) return;
    Selectable* other = ref.Get();
    if (other && other->mpAgent && other->mpAgent->GetScene() == scene.Get()) trigger->TestSelectable(own.Get(), other);
  }
}

}  // namespace

// --- Life ----------------------------------------------------------------------------------------

LinkedList<Trigger, 0>& Trigger::GetList() {
  static LinkedList<Trigger, 0> list;
  return list;
}

Trigger::Trigger() { GetList().InsertBefore(nullptr, this); }

Trigger::Trigger(const Trigger& other)
    : ListNode<Trigger, 0>(),
      mpAgent(other.mpAgent),
      mContents(other.mContents),
      mEnteredCallback(other.mEnteredCallback),
      mExitedCallback(other.mExitedCallback),
      mTargetName(other.mTargetName),
      mbEnabled(other.mbEnabled) {
  GetList().InsertBefore(nullptr, this);
}

Trigger::~Trigger() {
  if (mpAgent) {
    if (PropertySet* props = mpAgent->GetAgentProperties()) props->RemoveAllCallbacks(this);
  }
  GetList().Remove(this);
  mContents.clear();
  mpAgent = nullptr;
}

void Trigger::CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps) {
  if (!agent || !agent->GetNode()) return;
  PropertySet* props = agent->GetAgentProperties();
  if (!props || !props->IsMyParent(moduleProps, true)) return;
  MetaClassDescription* type = GetTypeDescription<Trigger>();
  auto* trigger = static_cast<Trigger*>(type->New());
  if (!trigger) return;
  trigger->SetAgent(Ptr<Agent>(agent));
  if (!agent->GetNode()->AddObjData(trigger, type, Symbol())) type->Delete(trigger);
}

void Trigger::SetAgent(const Ptr<Agent>& agent) {
  mpAgent = agent;
  PropertySet* props = mpAgent ? mpAgent->GetAgentProperties() : nullptr;
  if (!props) return;
  props->AddKeyCallback(kEnteredCallbackKey, new TriggerKeyCallback<String>(this, &Trigger::SetEnteredCallback));
  props->AddKeyCallback(kExitedCallbackKey, new TriggerKeyCallback<String>(this, &Trigger::SetExitedCallback));
  props->AddKeyCallback(kTargetNameKey, new TriggerKeyCallback<String>(this, &Trigger::SetTargetName));
  props->AddKeyCallback(kEnabledKey, new TriggerKeyCallback<bool>(this, &Trigger::SetEnabled));
  props->CallCallbacks(this);
}

// --- Contents ------------------------------------------------------------------------------------

bool Trigger::Contains(const Selectable* selectable) const {
  return std::find(mContents.begin(), mContents.end(), selectable) != mContents.end();
}

void Trigger::Remove(const Selectable* selectable) {
  mContents.erase(std::remove(mContents.begin(), mContents.end(), selectable), mContents.end());
}

void Trigger::ForgetAgent(Agent* agent) {
  Selectable* selectable = Selectable::FindForAgent(agent);
  if (!selectable) return;
  for (Trigger* t = GetList().GetHead(); t; t = LinkedList<Trigger, 0>::Next(t)) {
    if (t->mpAgent.get() != agent) t->Remove(selectable);
  }
}

void Trigger::ClearAllContents() {
  for (Trigger* t = GetList().GetHead(); t; t = LinkedList<Trigger, 0>::Next(t)) t->mContents.clear();
}

// --- The step ------------------------------------------------------------------------------------

void Trigger::UpdateAll() {
  // Triggers made or destroyed by the calls are not visited in this step.
  std::vector<TriggerRef> triggers;
  triggers.reserve(static_cast<size_t>(GetList().GetCount()));
  for (Trigger* t = GetList().GetHead(); t; t = LinkedList<Trigger, 0>::Next(t)) {
    if (t->mpAgent) triggers.push_back({WeakPtr<Agent>(t->mpAgent.get()), t});
  }
  for (const TriggerRef& ref : triggers) RunTurn(ref);
}

void Trigger::TestSelectable(Selectable* own, Selectable* other) {
  Agent* ownAgent = own ? own->mpAgent.get() : nullptr;
  Agent* otherAgent = other ? other->mpAgent.get() : nullptr;
  if (!ownAgent || !otherAgent || !ownAgent->GetNode() || !otherAgent->GetNode()) return;
  const bool inside = Contains(other);
  if (otherAgent->IsHidden()) {
    if (!inside) return;
    Remove(other);
    FireCallback(other, false);
    return;
  }
  const Transform ownPlace = ownAgent->GetNode()->GetGlobalTransform();
  const Transform otherPlace = otherAgent->GetNode()->GetGlobalTransform();
  const bool overlap = OrientedBoxesOverlap(own->mBoundingBox, ownPlace, other->mBoundingBox, otherPlace);
  if (overlap && !inside) {
    mContents.push_back(other);
    FireCallback(other, true);
  } else if (!overlap && inside) {
    Remove(other);
    FireCallback(other, false);
  }
}

void Trigger::FireCallback(Selectable* other, bool entered) {
  Agent* self = mpAgent.get();
  Agent* otherAgent = other ? other->mpAgent.get() : nullptr;
  if (!self || !otherAgent) return;
  // Everything the call needs is taken first: the call may destroy this trigger.
  String function = entered ? mEnteredCallback : mExitedCallback;
  if (!function.empty()) {
    if (!ScriptManager::FunctionExists(function)) return;
    if (!mTargetName.empty()) {
      ScriptManager::CallFunctionWithObjects(function, ScriptObjectOf(self), Ptr<ScriptObject>());
    } else {
      ScriptManager::CallFunctionWithObjects(function, ScriptObjectOf(otherAgent), ScriptObjectOf(self));
    }
    return;
  }
  function = otherAgent->GetName() + (entered ? "Entered" : "Exited") + self->GetName();
  if (ScriptManager::FunctionExists(function)) ScriptManager::CallFunctionByName(function);
}

// --- Description ---------------------------------------------------------------------------------

void MetaBuilder<Trigger>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[4];
  MetaMemberList<Trigger> members(d, sMembers);
  members.Add("mEnteredCallback", &Trigger::mEnteredCallback);
  members.Add("mExitedCallback", &Trigger::mExitedCallback);
  members.Add("mTargetName", &Trigger::mTargetName);
  members.Add("mbEnabled", &Trigger::mbEnabled);
}
