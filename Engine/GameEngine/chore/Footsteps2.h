// Footsteps2: the footstep module of an agent that plays sound events. It
// watches foot nodes of the agent; a foot that comes down below the minimum
// height (after having risen above the maximum: one step, one sound) plays
// the event of the footstep material under the agent, taken from the
// selected bank, at the foot's world position. Missing banks, materials and
// events fall back to the default bank and the "Default" material.
//
// Footsteps2::FootstepBank is a described value type: the module's default
// bank and its map of banks by name (Map<Symbol, Footsteps2::FootstepBank>)
// are property values. A bank names the event of the "Default" material and
// one event per other material.
//
// Ownership: banks are plain values of their holder.
// Threads: main thread.
#pragma once

#include <vector>

#include "chore/SoundFootsteps.h"
#include "containers/DCArray.h"
#include "containers/Map.h"
#include "containers/Periodic.h"
#include "core/Symbol.h"
#include "core/Vector.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "scene/SceneForward.h"
#include "sound/SoundEventName.h"

class PropertySet;
class ResourceConcreteLocation;

class Footsteps2 : public Periodic {
 public:
  struct FootstepBank {
    SoundEventName<0> mEventName;                                           // the "Default" material's event
    Map<SoundFootsteps::EnumMaterial, SoundEventName<0>> mMaterialMap;      // per other material
  };
  // One watched foot; it starts down, so a foot resting on the ground at
  // first makes no sound until it has been lifted.
  struct FootMonitor {
    Ptr<Node> mpNode;
    bool mbDown = true;
  };

  Footsteps2() = default;
  Footsteps2(const Footsteps2&) = delete;
  Footsteps2& operator=(const Footsteps2&) = delete;
  ~Footsteps2() override;                           // key callbacks removed, node references dropped

  static void CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps);
  static void FillModuleProperties(PropertySet& set);  // the keys of "module_footsteps2.prop"
  static bool WriteModuleProperties(const Ptr<ResourceConcreteLocation>& location);
  // The footstep material under the agent ("Default" when nothing says otherwise).
  static SoundFootsteps::EnumMaterial GetMaterialUnder(Agent* agent);

  void SetAgent(const Ptr<Agent>& agent);           // binds the seven keys and applies them
  void Update() override;                           // every monitor with the engine's frame time
  void UpdateWith(float frameTime);                 // every monitor, the scene's time scale applied
  void PlayFootstep(const Vector3& position, const Symbol& bank, SoundFootsteps::EnumMaterial material);

  // --- Key callbacks --------------------------------------------------------------------------
  void OnFootNodes(const DCArray<Symbol>& names);
  void OnDefaultBank(const FootstepBank& bank) { mDefaultBank = bank; }
  void OnBanks(const Map<Symbol, FootstepBank>& banks);
  void StoreMinHeight(float h) { mMinHeight = h; }
  void StoreMaxHeight(float h) { mMaxHeight = h; }
  void StoreVolume(float v) { mVolume = v; }
  void StoreSelectedBank(const Symbol& bank) { mSelectedBank = bank; }

  Ptr<Agent> mpAgent;
  float mMinHeight = 0.05f;
  float mMaxHeight = 0.075f;
  float mVolume = 1.0f;
  Symbol mSelectedBank;
  DCArray<Symbol> mFootNodes;
  FootstepBank mDefaultBank;
  Map<Symbol, FootstepBank> mBanks;
  std::vector<FootMonitor> mMonitors;

 private:
  void UpdateMonitor(FootMonitor& monitor, float frameTime);
};

template <> struct MetaTypeName<Footsteps2> { static constexpr MetaName kName{"Footsteps2"}; };
// No members (size only); made and deleted by type (object data).
template <> struct MetaBuilder<Footsteps2> {
  static void BuildTypeDescription(MetaClassDescription& d);
};

template <> struct MetaTypeName<Footsteps2::FootstepBank> { static constexpr MetaName kName{"Footsteps2::FootstepBank"}; };

// No flags; members "mEventName", "mMaterialMap".
template <> struct MetaBuilder<Footsteps2::FootstepBank> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
