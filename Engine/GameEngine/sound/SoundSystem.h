// SoundSystem: the engine's single sound system. Scenes register the event
// banks they need under their own name and release them when they change
// their banks or close.
//
// Ownership: one instance for the program (Get). Threads: main thread only.
#pragma once

#include <utility>
#include <vector>

#include "core/Symbol.h"

// Provisional: only the scenes' bank bookkeeping exists. Loading the banks,
// the buses, listeners, reverb and playback come with the sound system.
class SoundSystem {
 public:
  static SoundSystem& Get();                                     // the single instance

  void AddSceneEventBank(const Symbol& bank, const Symbol& scene);  // the bank is needed by that scene
  void ReleaseSceneSounds(const Symbol& scene);                   // forgets the scene's banks
  std::vector<Symbol> GetSceneEventBanks(const Symbol& scene) const;  // in the order they were added

 private:
  std::vector<std::pair<Symbol, Symbol>> mSceneBanks;            // {scene, bank}
};
