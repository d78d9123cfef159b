// AfterEffect: the after-effect module.
#include "render/scene/AfterEffect.h"

#include "handles/FunctionBase.h"
#include "render/scene/RenderModuleKeys.h"
#include "scene/Agent.h"
#include "scene/Node.h"

namespace {

// A function-local static is built on first use, so the list exists before the first constructor
// inserts into it.
LinkedList<AfterEffect, 0>& AllAfterEffects() {
  static LinkedList<AfterEffect, 0> sList;
  return sList;
}

}  // namespace

void MetaBuilder<AfterEffect>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[1];
  MetaMemberList<AfterEffect> members(d, sMembers);
  members.Add("mSelectable", &AfterEffect::mSelectable);
}

AfterEffect::AfterEffect() { AllAfterEffects().InsertBefore(nullptr, this); }

AfterEffect::~AfterEffect() {
  // The callback made in Attach holds a raw pointer to this object, so it has to leave the
  // property set before the object dies. An instance that was never attached has no agent and
  // skips this.
  if (mpAgent) {
    if (PropertySet* props = mpAgent->GetAgentProperties()) props->RemoveAllCallbacks(this);
  }
  AllAfterEffects().Remove(this);
}

void AfterEffect::CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps) {
  if (!agent || !agent->GetNode()) return;
  PropertySet* props = agent->GetAgentProperties();
  // Only agents whose properties have the module's set among their parents get an attachment.
  if (!props || !props->IsMyParent(moduleProps, true)) return;
  // Set-up may run again for the same agent: one attachment is enough, and
  // a second would leave the first's callbacks bound to the same keys.
  if (agent->GetNode()->GetObjData<AfterEffect>(Symbol())) return;
  auto* effect = new AfterEffect;
  effect->Attach(agent);
  // If the node refuses the object, deleting it also undoes Attach, since the destructor removes
  // the callback and the list entry.
  if (!agent->GetNode()->AddObjData(effect, Symbol())) delete effect;
}

void AfterEffect::Attach(Agent* agent) {
  mpAgent = agent;
  PropertySet* props = agent ? agent->GetAgentProperties() : nullptr;
  if (!props) return;
  props->AddKeyCallback(RenderModuleKeys::Get().mSelectable,
                        new MethodTypedImpl<AfterEffect, bool>(this, &AfterEffect::SetSelectable));
  // Runs the callback once now, so mSelectable takes the property's present value instead of
  // waiting for a change.
  props->CallCallbacks(this);
}

int32_t AfterEffect::GetCount() { return AllAfterEffects().GetCount(); }

AfterEffect* AfterEffect::Find(Agent* agent) {
  Node* node = agent ? agent->GetNode() : nullptr;
  return node ? node->GetObjData<AfterEffect>(Symbol()) : nullptr;
}
