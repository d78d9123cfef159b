// FootSteps: the older footstep module of an agent, which plays sound files
// chosen in turn from the lists of a footstep bank, without a position, on a
// named bus. It can wait until the agent's walk cycle is mostly faded in.
// Several feet landing in one frame give one sound.
//
// Preloading: the module remembers every sound it asked the sound system to
// preload; when the lists change it releases the ones no longer listed, and
// it releases the rest when it goes.
//
// FootSteps::FootstepBank is a described value type: the property key of the
// module's banks holds a Map<Symbol, FootSteps::FootstepBank>. Only the two
// sound lists are described and stored; the positions of the next sound to
// play are run-time state, copied with the bank and new after a read.
//
// Ownership: banks are plain values of their holder.
// Threads: main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "chore/SoundFootsteps.h"
#include "containers/DCArray.h"
#include "containers/Map.h"
#include "containers/Periodic.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/Vector.h"
#include "handles/Ptr.h"
#include "scene/SceneForward.h"
#include "handles/Handle.h"
#include "handles/HandleDescriptions.h"
#include "meta/MetaClassDescription.h"
#include "sound/SoundData.h"

class PropertySet;
class ResourceConcreteLocation;

class FootSteps : public Periodic {
 public:
  static constexpr float kWalkGate = 0.9f;        // walk-cycle contribution needed to listen for steps

  struct FootstepBank {
    DCArray<Handle<SoundData>> mSounds;                                          // the "Default" material's sounds
    Map<SoundFootsteps::EnumMaterial, DCArray<Handle<SoundData>>> mMaterialFootsteps;  // per other material
    int32_t mNextSound = 0;                                                      // next index into mSounds
    Map<SoundFootsteps::EnumMaterial, int32_t> mNextMaterialSound;               // next index per material
  };
  struct FootStepMonitor {
    Ptr<Node> mpNode;
    float mMinHeight = 0.05f;
    float mMaxHeight = 0.075f;
    bool mbDown = true;
    Vector3 mLastPos;                             // the foot in the agent's frame at the last check
  };

  FootSteps() = default;
  // Every field, monitors with their nodes; a new periodic object. The copy
  // binds no keys and takes preloads of its own, so each module gives back
  // only what it asked for.
  FootSteps(const FootSteps& other);
  FootSteps& operator=(const FootSteps&) = delete;
  ~FootSteps() override;                        // callbacks removed, preloads released

  static void CreateForAgent(Agent* agent, const Handle<PropertySet>& moduleProps);
  static void FillModuleProperties(PropertySet& set);  // the keys of "module_footsteps.prop"
  static bool WriteModuleProperties(const Ptr<ResourceConcreteLocation>& location);

  void SetAgent(const Ptr<Agent>& agent);       // binds the eleven keys and applies them
  void Update() override;                       // with the engine's frame time
  void UpdateWith(float frameTime);             // one sound when any foot came down
  void PlayFootstep(const Symbol& bank, SoundFootsteps::EnumMaterial material);
  void SetPreload(bool preload);

  // --- Key callbacks --------------------------------------------------------------------------
  void OnSoundFiles(const DCArray<Handle<SoundData>>& sounds);
  void OnMaterialSoundFiles(const Map<SoundFootsteps::EnumMaterial, DCArray<Handle<SoundData>>>& sounds);
  void OnFootstepBanks(const Map<Symbol, FootstepBank>& banks);
  void OnFootNodes(const DCArray<String>& names);
  void OnMinHeight(float h);
  void OnMaxHeight(float h);
  void StoreVolumeAdjust(float v) { mVolumeAdjust = v; }
  void StoreUseWalkAnimator(bool on) { mbUseWalkAnimator = on; }
  void StoreBus(const Symbol& bus) { mBus = bus; }
  void StoreSelectedBank(const Symbol& bank) { mSelectedBank = bank; }

  const std::vector<Symbol>& GetPreloadedSounds() const { return mPreloadedSounds; }

  Ptr<Agent> mpAgent;
  bool mbUseWalkAnimator = true;
  bool mbPreload = false;
  bool mbPreloaded = false;
  Symbol mBus;
  float mVolumeAdjust = 0.5f;
  float mMinHeight = 0.05f;
  float mMaxHeight = 0.075f;
  DCArray<String> mFootNodes;
  FootstepBank mDefaultBank;
  Symbol mSelectedBank;
  Map<Symbol, FootstepBank> mBanks;
  std::vector<FootStepMonitor> mMonitors;

 private:
  bool UpdateMonitor(FootStepMonitor& monitor, float frameTime);
  void SyncPreloads();                          // preload what is listed, release what is not
  std::vector<Symbol> mPreloadedSounds;         // sounds this module asked to preload
};

template <> struct MetaTypeName<FootSteps> { static constexpr MetaName kName{"FootSteps"}; };
// Member mpAgent; made, copied and deleted by type (object data).
template <> struct MetaBuilder<FootSteps> {
  static void BuildTypeDescription(MetaClassDescription& d);
};

template <> struct MetaTypeName<FootSteps::FootstepBank> { static constexpr MetaName kName{"FootSteps::FootstepBank"}; };

// No flags; members "mSounds", "mMaterialFootsteps".
template <> struct MetaBuilder<FootSteps::FootstepBank> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
