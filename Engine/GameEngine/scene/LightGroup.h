// LightGroup: a named set of lights inside one scene, and the meeting point
// of lights and the meshes they light. Lights join the groups their "Light
// Groups" key names; meshes register as lit by a group, or as casting or
// receiving its shadows; the lit objects' light-group instances are told of
// every light change. The group answers which of its lights reach an object
// (CollectLights) and whether it needs a shadow light set of its own
// (NeedsShadowLightSet, used by the scene's light-set assignment).
//
// Groups are made and found only through their scene (Scene::GetLightGroup);
// the scene owns them and deletes them, first to last, when it closes and
// when it is destroyed. Deleting a group detaches its instances; weak
// pointers to it read null from then on.
//
// Ownership: the scene; blocks from the "LightGroup" pool. The light list
// and the mesh sets hold no counts. Threads: main thread only; nothing here
// locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>

#include "containers/LinkedList.h"
#include "containers/List.h"
#include "containers/Set.h"
#include "core/StdAllocator.h"
#include "core/Symbol.h"
#include "core/Vector.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "render/scene/LightGroupInstance.h"
#include "scene/LightInstance.h"
#include "scene/SceneForward.h"

class RenderObject_Mesh;
// Light groups hold meshes in sets of Ptr<RenderObject_Mesh> without counts.
void PtrRefCountHook(RenderObject_Mesh* mesh, int delta);

// The shadow lights one light set holds, by address: a scene keeps one
// layer per distinct set of shadow lights of its light groups.
struct ShadowLayer : Set<Ptr<LightInstance>, PtrAddressLess<LightInstance>> {};

template <> struct MetaTypeName<ShadowLayer> { static constexpr MetaName kName{"ShadowLayer"}; };
// The element of a scene's layer array: no flags, no members; the object
// operations make, copy and destroy the set of lights.
template <> struct MetaBuilder<ShadowLayer> {
  static void BuildTypeDescription(MetaClassDescription&) {}
};

// One light offered to a lit object. Key lights come first; then the
// higher score; an equal record goes after those already there.
struct LightCandidate {
  LightInstance* mpLight = nullptr;
  float mScore = 0.0f;
  bool mbKeyLight = false;
};
struct LightCandidateOrder {
  bool operator()(const LightCandidate& a, const LightCandidate& b) const;  // a NaN score ranks lowest
};
using LightCandidateSet = std::multiset<LightCandidate, LightCandidateOrder, StdAllocator<LightCandidate>>;

// The mesh sets of a group.
enum LightGroupMeshSet : int32_t {
  eLightGroupMeshSet_Lit = 0,
  eLightGroupMeshSet_ShadowCast = 1,
  eLightGroupMeshSet_ShadowReceive = 2,
  eLightGroupMeshSetCount = 3,
};

class LightGroup : public ListNode<LightGroup, 0>, public WeakPointerID {
 public:
  // Bits of mFlags. Bits 1 and 5 hold only while bit 0 is clear.
  enum : uint32_t {
    eFlag_KindsStale = 0x1,
    eFlag_HasLocalLights = 0x2,      // a light of type 1, 7, 8 or 10
    eFlag_HasShadowLight = 0x20,     // a shadow light (3, 4, 5 or 9) that is turned on
  };
  // Legacy light limits: candidates kept per kind.
  static constexpr int32_t kLegacyPointLights = 3;
  static constexpr int32_t kLegacyDirectionalLights = 1;

  explicit LightGroup(Scene* scene);                        // empty, no name; only the scene makes groups
  ~LightGroup() override;                                   // detaches the instances
  LightGroup(const LightGroup&) = delete;
  LightGroup& operator=(const LightGroup&) = delete;
  static void* operator new(size_t size) noexcept;          // "LightGroup" pool; null when empty
  static void operator delete(void* block, size_t size);

  // --- Lights (called by the lights) --------------------------------------------------------
  void AddLight(LightInstance* light);                      // appended, also when listed; level 3 to instances
  void RemoveLight(LightInstance* light);                   // every entry; nothing when not listed
  void OnLightChanged(int32_t level, LightInstance* light); // above 2: kinds stale, lights dirty
  bool ContainsLight(const LightInstance* light) const;

  // --- Meshes and instances (called by the render objects) ---------------------------------
  void AddMesh(int32_t set, RenderObject_Mesh* mesh);       // nothing for a bad set index
  int32_t RemoveMesh(int32_t set, RenderObject_Mesh* mesh); // entries removed (0 or 1)
  void AddInstance(LightGroupInstance* instance);           // at the tail; marks nothing dirty
  void RemoveInstance(LightGroupInstance* instance);
  bool HasLocalLights();

  // Offers the lights that reach a sphere to the three candidate sets
  // (point, directional, simple) and answers the nearest local ambient and
  // lightmap-specular lights (or null). The caller passes empty sets.
  void CollectLights(const Vector3& centre, float radius, const LightInstance* preferred,
                     LightCandidateSet& pointLights, LightCandidateSet& directionalLights,
                     LightCandidateSet& simpleLights, LightInstance** nearestAmbient,
                     LightInstance** nearestLightmapSpecular);
  static float ScorePointLight(const LightInstance& light, float brightness, float distance, float radius);

  // --- The scene's light-set assignment ----------------------------------------------------
  bool NeedsShadowLightSet();
  bool MatchesLightSet(const ShadowLayer& set) const;      // the set holds exactly its enabled shadow lights
  void AddShadowLightsToSet(ShadowLayer& set) const;

  // The stencil code of the group's light set, which its meshes write where
  // they are drawn; -1 when the group needs no set.
  int32_t GetShadowIndex() const { return mLightSetIndex < 0 ? -1 : static_cast<int32_t>(mLightSetMask); }
  const Symbol& GetName() const { return mName; }
  Scene* GetScene() const { return mpScene.get(); }

  // Members in declaration order.
  Ptr<Scene> mpScene;                                       // the owner; no count
  Symbol mName;                                             // unique within the scene
  uint32_t mFlags = 0;
  List<Ptr<LightInstance>> mLights;                         // in joining order; may repeat
  Set<Ptr<RenderObject_Mesh>, PtrAddressLess<RenderObject_Mesh>> mMeshes[eLightGroupMeshSetCount];
  LinkedList<LightGroupInstance, 0> mInstances;
  int32_t mLightSetIndex = 0;                               // the scene's shadow layer, -1 none
  uint32_t mLightSetMask = 0;                               // that layer's bit pattern

 private:
  void UpdateLightKinds();                                  // refreshes bits 1 and 5 when stale
  void MarkKindsStale();                                    // bit 0 and the scene's lights dirty
  void NotifyInstances(LightInstance* light);
};
