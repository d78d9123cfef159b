// LightGroupInstance: one lit object's view of a light group: the lights
// chosen for that object at its last evaluation. Up to four lights are
// applied per pixel (the slots, the strongest first); every other light that
// reaches the object goes to one of two spherical-harmonics lists that the
// object's light environment folds into its ambient terms: the extra lights
// (point and local lights, with their distance falloff) and the directional
// lights (without falloff).
//
// The choice is kept stable from frame to frame: a light that stays chosen
// keeps its slot state, the slots after the first keep the order of their
// lights' names, and the fourth light fades out as the fifth approaches it
// instead of popping.
//
// The instance is linked into its group's instance list while it belongs to
// the group; the group tells it when one of its lights changes
// (OnLightChanged) and when the group itself goes away (DetachGroup).
//
// Ownership: the lit object (mesh, particle emitter); the lights are not
// counted (a light leaving its group tells the group's instances, which
// choose again before they next draw). Threads: main thread only.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "containers/LinkedList.h"
#include "core/Symbol.h"
#include "core/Transform.h"
#include "core/Vector.h"
#include "meta/MetaClassDescription.h"

class LightGroup;
class LightInstance;
class R7EffectParameterBuffer;

class LightGroupInstance : public ListNode<LightGroupInstance, 0> {
 public:
  static constexpr int32_t kSlotCount = 4;                  // per-pixel lights
  static constexpr float kEntryRefresh = 2.0f;              // refresh value of a newly chosen light
  static constexpr float kChangedRefresh = 5.0f;            // at least this after the light changed
  static constexpr float kMinWeight = 0.000001f;            // a lighter candidate goes to the SH list

  // One per-pixel light. The byte marks a light baked into the object's
  // per-vertex light stream: the light environment leaves it out, and a
  // change of the light clears it (the bake is stale) and marks the instance.
  struct LightSlot {
    LightInstance* mpLight = nullptr;                       // null when empty
    float mWeight = 0.0f;                                   // 0..1
    float mRefresh = 0.0f;
    bool mbBaked = false;
  };
  struct SHLightEntry {
    LightInstance* mpLight = nullptr;
    float mRefresh = 0.0f;
    bool mbBaked = false;
  };
  // The lighting variance bits the light environment answered for this
  // frame, for triangle sets with and without a light map.
  enum : int32_t { eBlock_Normal = 0, eBlock_LightMap = 1, eBlockCount = 2 };
  // Flag bytes: the two options the evaluation reads, then the surface
  // kinds the object's textures bring (set by the owner).
  enum : int32_t {
    eFlag_StrongestStaysDirect = 0,                         // a key light first in line is never faded
    eFlag_AllDirect = 1,                                    // no fading; slots ordered by light priority
    eFlag_HasAlpha = 5,
    eFlagCount = 6,
  };

  LightGroupInstance() = default;
  // A copy belongs to no group and owns no light buffers (its owner makes
  // its own on first use).
  LightGroupInstance(const LightGroupInstance&) : LightGroupInstance() {}
  LightGroupInstance& operator=(const LightGroupInstance&) = delete;
  virtual ~LightGroupInstance();                            // leaves the group; the buffers go (deferred)

  void SetGroup(LightGroup* group);                         // leaves the current group, joins group
  void LeaveGroup();                                        // unregisters and resets
  void DetachGroup();                                       // the group is being destroyed: forget it, reset
  void ResetLights();                                       // forgets the chosen lights; needs an update
  void OnLightChanged(LightInstance* light);                // a light of the group changed (null: all)
  void RefreshLight(LightInstance* light);                  // the first record of the light: refreshed
  void ForgetLight(LightInstance* light);                   // every record of the light removed
  void RefreshAll();                                        // every record refreshed
  bool HasPendingChange() const;                            // some record still marked baked
  bool HasVertexLights() const;                             // the same question, asked by the mesh's bake
  void ClearBakedLights();                                  // every record unmarked; needs an update
  LightGroup* GetGroup() const { return mpLightGroup; }

  // Chooses the lights for an object placed by transform (its light centre
  // and radius are the instance's), the search radius scaled by scale. With
  // applyFades, lights that hardly vary across a small object go to SH.
  void Evaluate(LightGroup* group, const Transform& transform, float scale, bool applyFades);
  // How much of a light an object of radius r at centre keeps per pixel:
  // 1 for large objects, 0 for a far light that covers a small angle.
  static float ComputeLightFade(LightInstance& light, float radius, const Vector3& centre);

  int32_t GetSlotCount() const;                             // the slots holding a light

  // The "BufferLights" parameter buffer of a block (eBlock_Normal: triangle
  // sets without a light map, eBlock_LightMap: with one); made on first use
  // when `create` is set, else null until then. Null when none could be had.
  R7EffectParameterBuffer* GetLightBuffer(int32_t block, bool create);

  // Members in declaration order.
  R7EffectParameterBuffer* mpLightBuffers[eBlockCount] = {};  // owned; see GetLightBuffer
  LightSlot mSlots[kSlotCount];
  DCArray<SHLightEntry> mSHLights;                          // extra lights, with falloff
  DCArray<SHLightEntry> mDirectionalLights;                 // directional fill lights
  LightInstance* mpNearestAmbient = nullptr;                // the nearest "Local Ambient Light"
  LightInstance* mpNearestLightmapSpecular = nullptr;       // the nearest "Lightmap Specular" light
  LightGroup* mpLightGroup = nullptr;                       // null when in no group
  Symbol mName = Symbol("default");                         // the group's name
  Vector3 mLocalCenter;                                     // set by the owner, object space
  float mRadius = 0.0f;                                     // set by the owner
  Vector3 mBoundsMin = Vector3(3.402823466e+38f, 3.402823466e+38f, 3.402823466e+38f);
  Vector3 mBoundsMax = Vector3(-3.402823466e+38f, -3.402823466e+38f, -3.402823466e+38f);
  bool mbChanged = false;                                   // a chosen light changed
  bool mbNeedsUpdate = true;                                // read and cleared by the owner
  bool mFlags[eFlagCount] = {};
  uint32_t mDirty = 0;                                      // the owner's dirty bits for its draws
  uint32_t mVariance[eBlockCount] = {};                     // see eBlock_
};

template <> struct MetaTypeName<LightGroupInstance::SHLightEntry> {
  static constexpr MetaName kName{"LightGroupInstance::SHLightEntry"};
};
// The element of the two light-entry arrays: no flags, no members; a new
// entry is all zero.
template <> struct MetaBuilder<LightGroupInstance::SHLightEntry> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};
