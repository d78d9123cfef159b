// SceneSoundHooks: the calls a scene makes into the sound system, kept in the
// scene's folder so that the scene needs no sound header. The sound system
// fills them while it exists (SoundSystem::Create); until then
// they are empty and a scene registers and releases no event banks, as
// without a sound system.
//
// Threads: main thread only.
#pragma once

#include "containers/DCArray.h"
#include "core/Symbol.h"

class SoundEventBankDummy;
template <class T> class FileName;

struct SceneSoundHooks {
  // The scene's event banks become these, in order: the banks it had are
  // released first ("Scene Audio Event Banks").
  void (*mpSetSceneEventBanks)(const Symbol& scene, const DCArray<FileName<SoundEventBankDummy>>& banks) = nullptr;
  // Everything the scene holds of the sound system goes (at close).
  void (*mpReleaseSceneSounds)(const Symbol& scene) = nullptr;
  // The sound buses' effects back to neutral (a new scene opens).
  void (*mpResetBusEffects)() = nullptr;
};

SceneSoundHooks& GetSceneSoundHooks();
