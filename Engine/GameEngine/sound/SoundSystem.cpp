#include "sound/SoundSystem.h"

#include <algorithm>

SoundSystem& SoundSystem::Get() {
  static SoundSystem sSystem;
  return sSystem;
}

void SoundSystem::AddSceneEventBank(const Symbol& bank, const Symbol& scene) {
  const std::pair<Symbol, Symbol> entry(scene, bank);
  if (std::find(mSceneBanks.begin(), mSceneBanks.end(), entry) == mSceneBanks.end()) mSceneBanks.push_back(entry);
}

void SoundSystem::ReleaseSceneSounds(const Symbol& scene) {
  std::erase_if(mSceneBanks, [&scene](const std::pair<Symbol, Symbol>& e) { return e.first == scene; });
}

std::vector<Symbol> SoundSystem::GetSceneEventBanks(const Symbol& scene) const {
  std::vector<Symbol> banks;
  for (const auto& [owner, bank] : mSceneBanks) {
    if (owner == scene) banks.push_back(bank);
  }
  return banks;
}
