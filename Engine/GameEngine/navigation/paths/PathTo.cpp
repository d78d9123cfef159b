/*
 * Keeps five walking settings of an agent in plain fields that follow the agent's property keys.
 * SetAgent binds one callback per key and then fires them, so the fields start from the agent's
 * values and later key changes arrive through the Store methods. The callbacks hold a raw pointer
 * to the module, so SetAgent and the destructor remove them before the agent is let go. The
 * module's default properties are filled and written here too.
 */
#include "navigation/paths/PathTo.h"

#include "core/String.h"
#include "core/Symbol.h"
#include "handles/FunctionBase.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"
#include "platform/base/ProgramServices.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"

namespace {

template <class A>
void BindPathToKey(PropertySet* props, const char* key, PathTo* target, void (PathTo::*method)(A)) {
  props->AddKeyCallback(Symbol(key), new TypedMethodImpl<PathTo, A>(target, method));
}

}  // namespace

// The copy refers to the same agent but is bound to none of its keys, so its fields stay as copied
// until SetAgent is called on it.
PathTo::PathTo(const PathTo& other)
    : mpAgent(other.mpAgent),
      mEnablePathing(other.mEnablePathing),
      mDistanceTraveled(other.mDistanceTraveled),
      mMaxPathLength(other.mMaxPathLength),
      mRadius(other.mRadius),
      mUseDir(other.mUseDir) {}

PathTo::~PathTo() {
  if (mpAgent) {
    if (PropertySet* props = mpAgent->GetAgentProperties()) props->RemoveAllCallbacks(this);
  }
  mpAgent = nullptr;
}

void PathTo::CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps) {
  AttachModuleObject<PathTo>(agent, moduleProps);
}

// The first key has no field in PathTo. "Walk Radius" starts at 0.5 here, while mRadius is 0 until
// the key's value arrives.
void PathTo::FillModuleProperties(PropertySet& set) {
  const bool on = true;
  const float traveled = 0.0f, maxLength = 1000.0f, radius = 0.5f;
  const Vector3 use(0.0f, 0.0f, 1.0f);
  set.SetKeyValue<bool>(Symbol("Enable Path To (script-enforced)"), &on, true);
  set.SetKeyValue<bool>(Symbol("Enable Pathing"), &on, true);
  set.SetKeyValue<float>(Symbol("Distance Traveled"), &traveled, true);
  set.SetKeyValue<float>(Symbol("Max Path Length"), &maxLength, true);
  set.SetKeyValue<float>(Symbol("Walk Radius"), &radius, true);
  set.SetKeyValue<Vector3>(Symbol("Use Direction"), &use, true);
}

bool PathTo::WriteModuleProperties(const Ptr<ResourceConcreteLocation>& location) {
  PropertySet set;
  FillModuleProperties(set);
  return WritePropertySetToLocation(location, String("module_path_to.prop"), set);
}

PathTo* PathTo::FindOn(const Agent* agent) {
  return agent && agent->GetNode() ? agent->GetNode()->GetObjData<PathTo>(Symbol()) : nullptr;
}

void PathTo::SetAgent(const Ptr<Agent>& agent) {
  // Removing first also covers a second call with the same agent, which would otherwise bind every
  // key twice.
  if (mpAgent) {
    if (PropertySet* old = mpAgent->GetAgentProperties()) old->RemoveAllCallbacks(this);
  }
  mpAgent = agent;
  PropertySet* props = mpAgent ? mpAgent->GetAgentProperties() : nullptr;
  if (!props) return;
  BindPathToKey<const bool&>(props, "Enable Pathing", this, &PathTo::StoreEnablePathing);
  BindPathToKey<const float&>(props, "Distance Traveled", this, &PathTo::StoreDistanceTraveled);
  BindPathToKey<const float&>(props, "Max Path Length", this, &PathTo::StoreMaxPathLength);
  BindPathToKey<const float&>(props, "Walk Radius", this, &PathTo::StoreRadius);
  BindPathToKey<const Vector3&>(props, "Use Direction", this, &PathTo::StoreUseDir);
  // Without this the fields would keep their old values until a key next changed.
  props->CallCallbacks(this);
}

void MetaBuilder<PathTo>::BuildTypeDescription(MetaClassDescription& d) {
  // Sized for the five Add calls below; another member needs a larger array.
  static MetaMemberDescription sMembers[5];
  MetaMemberList<PathTo> members(d, sMembers);
  members.Add("mEnablePathing", &PathTo::mEnablePathing);
  members.Add("mDistanceTraveled", &PathTo::mDistanceTraveled);
  members.Add("mMaxPathLength", &PathTo::mMaxPathLength);
  members.Add("mRadius", &PathTo::mRadius);
  members.Add("mUseDir", &PathTo::mUseDir);
}
