// ParticleAffector: the module's life, its keys and the per-frame step.
#include "simulation/ParticleAffector.h"

#include "core/Quaternion.h"
#include "handles/FunctionBase.h"
#include "platform/base/ProgramServices.h"
#include "scene/Agent.h"
#include "scene/Scene.h"
#include "scene/SceneParticleSet.h"
#include "simulation/ParticleAffectorGroup.h"

namespace {

// Ties an agent's property keys and node transform to one affector and tells the groups it belongs
// to when something changed. Attach joins the scene's set, listens to the node and binds a setter
// to each key; the setters store a value and raise mbParametersChanged, while a moved node raises
// mbTransformStale. Update settles the transform first and then marks the groups, so a move and a
// key change in one frame cost one pass. Group membership is found through mpSet and the names in
// mGroups together, so neither may be replaced before the old groups are left.
template <class F>
using AffectorCallback = MethodOptimizedImpl<ParticleAffector, F>;

void* NewAffector() { return new ParticleAffector; }
void DeleteAffector(void* p) { delete static_cast<ParticleAffector*>(p); }
void ConstructAffector(void* p) {
  if (p) new (p) ParticleAffector;
}
// A null source gives a default affector instead of a copy; null storage is ignored, as in
// ConstructAffector.
void CopyConstructAffector(void* p, const void* source) {
  if (!p) return;
  if (source)
    new (p) ParticleAffector(*static_cast<const ParticleAffector*>(source));
  else
    new (p) ParticleAffector;
}
// Ends an object built in storage the caller owns: the destructor runs but no memory is freed,
// unlike DeleteAffector.
void DestroyAffector(void* p) {
  if (p) static_cast<ParticleAffector*>(p)->~ParticleAffector();
}

}  // namespace

const MetaObjectOperations MetaBuilder<ParticleAffector>::kOperations = {
    &NewAffector, &DeleteAffector, &ConstructAffector, &CopyConstructAffector, &DestroyAffector, nullptr};

void MetaBuilder<ParticleAffector>::BuildTypeDescription(MetaClassDescription&) {}

// mGroups is copied as names only. With mpSet and mpAgent left null, the copy's Detach touches no
// group, so destroying it cannot take the source out of its groups.
ParticleAffector::ParticleAffector(const ParticleAffector& other)
    : NodeListener(other),
      ListNode<ParticleAffector, 0>(other),
      mGroups(other.mGroups),
      mKind(other.mKind),
      mWorldMatrix(other.mWorldMatrix),
      mPosition(other.mPosition),
      mAxis(other.mAxis),
      mForceStrength(other.mForceStrength),
      mAttractorMaxDistance(other.mAttractorMaxDistance),
      mAttractorStrength(other.mAttractorStrength),
      mExtents(other.mExtents),
      mBounce(other.mBounce),
      mbKillInside(other.mbKillInside),
      mbEnabled(other.mbEnabled),
      mbTransformStale(other.mbTransformStale),
      mbParametersChanged(other.mbParametersChanged) {}

ParticleAffector::~ParticleAffector() {
  Detach();
  // Detach leaves the node listener in place, so it is taken off here separately.
  StopListening();
}

void ParticleAffector::CreateIfKeyed(Agent* agent, const Handle<PropertySet>& moduleProps) {
  if (!agent || !agent->GetNode()) return;
  PropertySet* props = agent->GetAgentProperties();
  if (!props || !props->IsMyParent(moduleProps, true)) return;
  // At most one affector per node under the empty name, so a repeated call changes nothing.
  if (agent->GetNode()->GetObjData<ParticleAffector>(Symbol())) return;
  auto* affector = new ParticleAffector;
  affector->Attach(agent);
  // Attach has already joined the set and bound the keys; if the node refuses the object, the
  // destructor's Detach undoes both.
  if (!agent->GetNode()->AddObjData(affector, Symbol())) delete affector;
}

void ParticleAffector::JoinScene(SceneParticleSet* set) {
  if (set == mpSet) return;
  // Must run while mpSet is still the old set, because the groups are looked up there. The names
  // in mGroups stay, but the new set's groups are joined only by SetGroups.
  LeaveGroups();
  if (mpSet) mpSet->RemoveAffector(this);
  mpSet = set;
  if (mpSet) mpSet->AddAffector(this);
}

void ParticleAffector::Attach(Agent* agent) {
  if (!agent) return;
  Scene* scene = agent->GetScene();
  // Comes before the key callbacks: SetGroups joins groups only while mpSet is set. An agent
  // without a scene leaves the affector in no set.
  JoinScene(scene ? scene->GetParticleSet() : nullptr);
  mpAgent = agent;
  if (Node* node = agent->GetNode()) node->AddListener(this);
  PropertySet* props = agent->GetAgentProperties();
  if (!props) return;
  using A = ParticleAffector;
  props->AddKeyCallback(Symbol("Affector - Groups"), new AffectorCallback<void (*)(const Set<Symbol>&)>(this, &A::SetGroups));
  props->AddKeyCallback(Symbol("Affector - Enabled"), new AffectorCallback<void (*)(bool)>(this, &A::SetEnabled));
  props->AddKeyCallback(Symbol("Force - Strength"), new AffectorCallback<void (*)(float)>(this, &A::SetForceStrength));
  props->AddKeyCallback(Symbol("Attractor - Strength"),
                        new AffectorCallback<void (*)(float)>(this, &A::SetAttractorStrength));
  props->AddKeyCallback(Symbol("Affector - Type"),
                        new AffectorCallback<void (*)(const EnumParticleAffectorType&)>(this, &A::SetType));
  props->AddKeyCallback(Symbol("KillVolume - Extents"),
                        new AffectorCallback<void (*)(const Vector3&)>(this, &A::SetExtents));
  props->AddKeyCallback(Symbol("KillVolume - Kill Inside"), new AffectorCallback<void (*)(bool)>(this, &A::SetKillInside));
  props->AddKeyCallback(Symbol("Attractor - Max Distance"),
                        new AffectorCallback<void (*)(float)>(this, &A::SetAttractorMaxDistance));
  props->AddKeyCallback(Symbol("Collider - Bounce"), new AffectorCallback<void (*)(float)>(this, &A::SetBounce));
  props->CallCallbacks(this);
}

void ParticleAffector::LeaveGroups() {
  if (!mpSet) return;
  for (const Symbol& name : mGroups)
    if (ParticleAffectorGroup* group = mpSet->FindAffectorGroup(name, false)) group->RemoveAffector(this);
}

void ParticleAffector::Detach() {
  if (mpAgent) {
    // The callbacks go first, so no later key change can put the affector back into a group. A
    // second Detach finds both pointers null and does nothing.
    if (PropertySet* props = mpAgent->GetAgentProperties()) props->RemoveAllCallbacks(this);
    mpAgent = nullptr;
  }
  // The groups hold the affector without a count: it leaves every one of them.
  LeaveGroups();
  if (mpSet) mpSet->RemoveAffector(this);
  mpSet = nullptr;
}

// Leaves all old groups before joining the new ones, because AddAffector appends without looking
// for duplicates. Going from {A, B} to {B, C}, A drops the affector, B drops and re-adds it, and C
// gains it, so B still lists it once. Without a set only the names are stored.
void ParticleAffector::SetGroups(const Set<Symbol>& groups) {
  if (mpSet) {
    for (const Symbol& name : mGroups)
      if (ParticleAffectorGroup* group = mpSet->FindAffectorGroup(name, false)) group->RemoveAffector(this);
    for (const Symbol& name : groups)
      if (ParticleAffectorGroup* group = mpSet->FindAffectorGroup(name, true)) group->AddAffector(this);
  }
  if (&groups != &mGroups) mGroups = groups;
  mbParametersChanged = true;
}

// Ignores a change shorter than 0.0001, the root of 1e-8: 0.5 to 0.50005 on one axis gives 2.5e-9
// and is dropped, 0.5 to 0.501 gives 1e-6 and is kept. The comparison is with the last stored
// value, so small steps add up until they count.
void ParticleAffector::SetExtents(const Vector3& v) {
  const Vector3 d = v - mExtents;
  if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-8f) return;
  mExtents = v;
  mbParametersChanged = true;
}

void ParticleAffector::SetPlacement(const Matrix4& world) {
  mWorldMatrix = world;
  // Matrices here act on row vectors: row 3 holds the translation and row 2 the image of +Z.
  mPosition = Vector3(world.m[3][0], world.m[3][1], world.m[3][2]);
  mAxis = Vector3(world.m[2][0], world.m[2][1], world.m[2][2]);
  // Keeps the next Update from replacing this placement with the agent's; a later node change
  // raises the flag again.
  mbTransformStale = false;
  mbParametersChanged = true;
}

void ParticleAffector::Update() {
  Agent* agent = mpAgent.get();
  // Without an agent or node the flag stays up, and the place is read once both exist.
  if (mbTransformStale && agent && agent->GetNode()) {
    mPosition = agent->GetWorldPosition();
    const Transform& t = agent->GetWorldTransform();
    mAxis = Quaternion::RotateVector(Vector3(0.0f, 0.0f, 1.0f), t.mRot);
    // Built from rotation and translation alone, so a kill box gets its size from mExtents and not
    // from the node's scale.
    mWorldMatrix = MatrixRotationTranslation(t.mRot, t.mTrans);
    mbTransformStale = false;
    mbParametersChanged = true;
  }
  if (mbParametersChanged) {
    if (mpSet)
      for (const Symbol& name : mGroups)
        if (ParticleAffectorGroup* group = mpSet->FindAffectorGroup(name, false)) group->MarkChanged();
    // Cleared even without a set; nothing is lost, since AddAffector marks a group when the
    // affector joins it.
    mbParametersChanged = false;
  }
}

bool ParticleAffector::WriteModuleProps(ResourceConcreteLocation* location) {
  PropertySet set;
  AddModuleKeyDefaults(set);
  return WritePropertySetToLocation(Ptr<ResourceConcreteLocation>(location), String(kModuleFileName), set);
}

// The names and value types must match those bound in Attach, or a setter misses its key. The
// defaults differ from the field initialisers, which leave an affector disabled with zero
// strengths until its keys arrive.
void ParticleAffector::AddModuleKeyDefaults(PropertySet& set) {
  const Set<Symbol> none;
  const bool on = true;
  EnumParticleAffectorType kind;
  kind.mVal = EnumParticleAffectorType::eParticleAffector_Attractor;
  const float one = 1.0f, ten = 10.0f;
  // Half sizes: AddKillBox spans minus to plus the extents, so 0.5 gives a box one unit wide.
  const Vector3 half(0.5f, 0.5f, 0.5f);
  set.SetKeyValue<Set<Symbol>>(Symbol("Affector - Groups"), &none, true);
  set.SetKeyValue<bool>(Symbol("Affector - Enabled"), &on, true);
  set.SetKeyValue<EnumParticleAffectorType>(Symbol("Affector - Type"), &kind, true);
  set.SetKeyValue<float>(Symbol("Force - Strength"), &one, true);
  set.SetKeyValue<float>(Symbol("Attractor - Strength"), &one, true);
  set.SetKeyValue<float>(Symbol("Attractor - Max Distance"), &ten, true);
  set.SetKeyValue<Vector3>(Symbol("KillVolume - Extents"), &half, true);
  set.SetKeyValue<bool>(Symbol("KillVolume - Kill Inside"), &on, true);
  set.SetKeyValue<float>(Symbol("Collider - Bounce"), &one, true);
}
