// ParticleAffector: the agent module that pushes, pulls, kills or bounces the
// particles of every bucket using one of its affector groups. An agent whose
// property set inherits "module_particleaffector.prop" gets one; its agent
// gives it a place and an axis (the node's rotation of +Z), its nine keys a
// kind, strengths, extents and bounce. The scene's particle set steps every
// affector before it rebuilds the groups.
//
// Ownership: the agent's node owns the affector; the set only lists it and
// the groups hold it without a count, so leaving (Detach) takes it out of
// every group it joined. Threads: main thread only.
#pragma once

#include <cstdint>

#include "containers/LinkedList.h"
#include "containers/Set.h"
#include "core/Matrix4.h"
#include "core/Symbol.h"
#include "core/Vector.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "scene/Node.h"
#include "scene/SceneForward.h"
#include "simulation/ParticleEnumerations.h"

class ResourceConcreteLocation;
class SceneParticleSet;

class ParticleAffector : public NodeListener, public ListNode<ParticleAffector, 0> {
 public:
  static constexpr const char* kModuleFileName = "module_particleaffector.prop";

  ParticleAffector() = default;
  // The groups set, the kind, the matrix, every parameter and both flags.
  // The copy joins nothing: it is in no set's list and no group, listens to
  // no node and has no key callbacks. Neither the set nor the agent is
  // copied: only the set's own list keeps the one pointer from outliving
  // it, and the agent pointer holds no count while the copy does not die
  // with the agent's node, so its destructor would unbind from a freed
  // agent.
  ParticleAffector(const ParticleAffector& other);
  ParticleAffector& operator=(const ParticleAffector&) = delete;
  virtual ~ParticleAffector();                      // Detach

  static void CreateIfKeyed(Agent* agent, const Handle<PropertySet>& moduleProps);
  static bool WriteModuleProps(ResourceConcreteLocation* location);  // the nine keys with their defaults
  static void AddModuleKeyDefaults(PropertySet& set);

  void Attach(Agent* agent);
  // Leaves every group it joined and the set; its key callbacks go.
  void Detach();
  // Joins a set without an agent (tools and tests): listed, nothing bound.
  void JoinScene(SceneParticleSet* set);
  // The per-frame step: reads a moved agent's place, then marks its groups
  // when anything changed.
  virtual void Update();
  void OnNodeChanged() override { mbTransformStale = true; }

  // --- Key setters ----------------------------------------------------------------------------------------
  void SetGroups(const Set<Symbol>& groups);
  void SetEnabled(bool v) { Store(mbEnabled, v); }
  void SetForceStrength(float v) { Store(mForceStrength, v); }
  void SetAttractorStrength(float v) { Store(mAttractorStrength, v); }
  void SetType(const EnumParticleAffectorType& v) { Store(mKind, v.mVal); }
  void SetExtents(const Vector3& v);
  void SetKillInside(bool v) { Store(mbKillInside, v); }
  void SetAttractorMaxDistance(float v) { Store(mAttractorMaxDistance, v); }
  void SetBounce(float v) { Store(mBounce, v); }
  // Places the affector without an agent (tools and tests).
  void SetPlacement(const Matrix4& world);

  SceneParticleSet* GetSet() const { return mpSet; }

  Set<Symbol> mGroups;
  int32_t mKind = EnumParticleAffectorType::eParticleAffector_Attractor;
  Matrix4 mWorldMatrix;
  Vector3 mPosition;
  Vector3 mAxis;
  float mForceStrength = 0.0f, mAttractorMaxDistance = 0.0f, mAttractorStrength = 0.0f;
  Vector3 mExtents;
  float mBounce = 0.0f;
  bool mbKillInside = false, mbEnabled = false;
  bool mbTransformStale = true, mbParametersChanged = true;

 private:
  template <class T>
  void Store(T& field, const T& value) {
    if (field == value) return;
    field = value;
    mbParametersChanged = true;
  }
  void LeaveGroups();

  SceneParticleSet* mpSet = nullptr;
  Ptr<Agent> mpAgent;
};

template <> struct MetaTypeName<ParticleAffector> { static constexpr MetaName kName{"ParticleAffector"}; };
template <> struct MetaBuilder<ParticleAffector> {
  static const MetaObjectOperations kOperations;
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
