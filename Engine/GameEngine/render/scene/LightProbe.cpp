/*
 * Gives an agent a box-shaped probe volume that follows its property set. CreateForAgent decides
 * whether the agent qualifies, builds the probe and hands it to the node; Attach enters it in the
 * scene's set and binds four property keys to setters, so later key changes land directly in the
 * fields. Detach undoes both links and is shared by the destructor, by a repeated Attach and by a
 * failed hand-over. The operations table lets the meta system make and destroy probes without
 * knowing their type.
 */
#include "render/scene/LightProbe.h"

#include <new>

#include "handles/FunctionBase.h"
#include "scene/Agent.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/SceneLightProbeSet.h"

namespace {

// The module's keys, in the order they are bound.
enum ProbeKey { eKey_ExtentsMin, eKey_ExtentsMax, eKey_EnableProbes, eKey_ExtentsReflection, eKeyCount };

// The array is indexed by ProbeKey, so its order must match the enum. The symbols are built on the
// first call and shared afterwards.
const Symbol& KeyOf(ProbeKey key) {
  static const Symbol sKeys[eKeyCount] = {Symbol("LightProbe - Extents Min"), Symbol("LightProbe - Extents Max"),
                                          Symbol("LightProbe - Enable Probes"),
                                          Symbol("LightProbe - Extents Reflection")};
  return sKeys[key];
}

void* NewProbe() { return new LightProbe; }
void DeleteProbe(void* pObj) { delete static_cast<LightProbe*>(pObj); }
void ConstructProbe(void* pMemory) { new (pMemory) LightProbe; }
void CopyConstructProbe(void* pMemory, const void* pSource) {
  new (pMemory) LightProbe(*static_cast<const LightProbe*>(pSource));
}
void DestroyProbe(void* pObj) {
  // Ends an object made by placement new: the destructor still detaches the probe, but the memory
  // stays with the caller.
  if (pObj) static_cast<LightProbe*>(pObj)->~LightProbe();
}

}  // namespace

const MetaObjectOperations MetaBuilder<LightProbe>::kOperations = {
    &NewProbe, &DeleteProbe, &ConstructProbe, &CopyConstructProbe, &DestroyProbe, nullptr};

// The list node starts fresh and the scene, agent and set pointers stay null, so destroying a copy
// cannot unlist or unbind its source.
LightProbe::LightProbe(const LightProbe& other)
    : ListNode<LightProbe, 0>(),
      mExtentsMin(other.mExtentsMin),
      mExtentsMax(other.mExtentsMax),
      mbEnableProbes(other.mbEnableProbes),
      mbExtentsReflection(other.mbExtentsReflection) {}

LightProbe::~LightProbe() { Detach(); }

void LightProbe::CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps) {
  if (!agent || !agent->GetNode()) return;
  PropertySet* props = agent->GetAgentProperties();
  if (!props || !props->IsMyParent(moduleProps, true)) return;
  // Set-up may run again for the same agent: a second probe would list the
  // volume twice on the scene.
  if (agent->GetNode()->GetObjData<LightProbe>(Symbol())) return;
  auto* probe = new LightProbe;
  probe->Attach(agent);
  // When the node refuses the probe, it is already listed and bound by Attach; the delete reverses
  // both through the destructor.
  if (!agent->GetNode()->AddObjData(probe, Symbol())) delete probe;
}

void LightProbe::Attach(Agent* agent) {
  // Leaving the former agent first keeps a repeated Attach from binding the keys twice or staying
  // in the old scene's set.
  Detach();
  mpAgent = agent;
  mpScene = agent ? agent->GetScene() : nullptr;
  if (mpScene) {
    mpProbeSet = mpScene->GetLightProbeSet();
    mpProbeSet->Add(this);
  }
  PropertySet* props = agent ? agent->GetAgentProperties() : nullptr;
  if (!props) return;
  props->AddKeyCallback(KeyOf(eKey_ExtentsMin),
                        new MethodTypedImpl<LightProbe, const Vector3&>(this, &LightProbe::SetExtentsMin));
  props->AddKeyCallback(KeyOf(eKey_ExtentsMax),
                        new MethodTypedImpl<LightProbe, const Vector3&>(this, &LightProbe::SetExtentsMax));
  props->AddKeyCallback(KeyOf(eKey_EnableProbes), new MethodTypedImpl<LightProbe, bool>(this, &LightProbe::SetEnableProbes));
  props->AddKeyCallback(KeyOf(eKey_ExtentsReflection),
                        new MethodTypedImpl<LightProbe, bool>(this, &LightProbe::SetExtentsReflection));
  // Runs after all four keys are bound, so each setter receives the value the set already holds
  // instead of waiting for a change.
  props->CallCallbacks(this);
}

void LightProbe::Detach() {
  if (mpAgent) {
    // Must come before mpAgent is cleared, since the property set is reached through it. Each step
    // tests its own pointer, so a second Detach does nothing.
    if (PropertySet* props = mpAgent->GetAgentProperties()) props->RemoveAllCallbacks(this);
  }
  mpAgent = nullptr;
  if (mpProbeSet) mpProbeSet->Remove(this);
  mpProbeSet = nullptr;
  mpScene = nullptr;
}

String LightProbe::GetAgentName() const { return mpAgent ? mpAgent->GetName() : String(); }

Transform LightProbe::GetWorldTransform() const { return mpAgent ? mpAgent->GetWorldTransform() : Transform(); }
