#include "sound/SoundSystem.h"

#include <algorithm>
#include <cstdio>

#include "animation/playback/PlaybackController.h"
#include "chore/ChoreSoundHooks.h"
#include "scene/SceneSoundHooks.h"
#include "sound/FileName.h"
#include "sound/SoundEventBankDummy.h"

SoundSystem& SoundSystem::Get() {
  static SoundSystem sSystem;
  return sSystem;
}

void SoundSystem::Initialize() {
  SceneSoundHooks& hooks = GetSceneSoundHooks();
  hooks.mpSetSceneEventBanks = [](const Symbol& scene, const DCArray<FileName<SoundEventBankDummy>>& banks) {
    SoundSystem& sound = Get();
    sound.ReleaseSceneSounds(scene);
    for (int32_t i = 0; i < banks.GetSize(); ++i) sound.AddSceneEventBank(banks[i].GetFileName(), scene);
  };
  hooks.mpReleaseSceneSounds = [](const Symbol& scene) { Get().ReleaseSceneSounds(scene); };

  ChoreSoundHooks& footsteps = GetChoreSoundHooks();
  footsteps.mpPlayEvent = [](const Symbol& event, Scene* scene, const Vector3& position, float volume) {
    PlayParameters parameters;
    parameters.mpScene = scene;
    parameters.mPosition = position;
    parameters.mbPositional = true;
    parameters.mVolume = volume;
    Get().PlayEvent(event, parameters);
  };
  footsteps.mpCanLoadEvent = [](const Symbol& event) { return Get().CanLoadEvent(event); };
  footsteps.mpPlaySoundData = [](const Symbol& sound, Scene* scene, const Symbol& bus, float volume) {
    PlayParameters parameters;
    parameters.mpScene = scene;
    parameters.mBus = bus;
    parameters.mVolume = volume;
    Get().PlaySoundData(sound, parameters);
  };
  footsteps.mpPreloadSoundData = [](const Symbol& sound) { Get().PreloadSoundData(sound); };
  footsteps.mpReleaseSoundDataPreload = [](const Symbol& sound) { Get().ReleaseSoundDataPreload(sound); };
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

void SoundSystem::PlayEvent(const Symbol& event, const PlayParameters& parameters) {
  mPlayRequests.push_back(PlayRequest{event, kKindEvent, parameters});
  if (mbReportRequests) {
    const Vector3& p = parameters.mPosition;
    std::printf("sound: event at (%.2f, %.2f, %.2f), volume %.2f\n", p.x, p.y, p.z, parameters.mVolume);
  }
}

bool SoundSystem::CanLoadEvent(const Symbol& event) const {
  return std::find(mUnloadableEvents.begin(), mUnloadableEvents.end(), event) == mUnloadableEvents.end();
}

void SoundSystem::SetEventUnloadable(const Symbol& event, bool unloadable) {
  std::erase(mUnloadableEvents, event);
  if (unloadable) mUnloadableEvents.push_back(event);
}

void SoundSystem::PlaySoundData(const Symbol& sound, const PlayParameters& parameters) {
  mPlayRequests.push_back(PlayRequest{sound, kKindData, parameters});
}

Ptr<PlaybackController> SoundSystem::Play(const Symbol& resource, int32_t kind, float volume,
                                          uint32_t controllerFlags) {
  PlayRequest request{resource, kind, PlayParameters()};
  request.mParameters.mVolume = volume;
  request.mControllerFlags = controllerFlags;
  mPlayRequests.push_back(request);
  Ptr<PlaybackController> controller(new PlaybackController());
  controller->SetFlag(controllerFlags);
  controller->Play();
  return controller;
}

Ptr<PlaybackController> SoundSystem::Play(const Symbol& resource, int32_t kind, const PlayParameters& parameters) {
  Ptr<PlaybackController> controller = parameters.mpController;
  if (!controller) controller = new PlaybackController();
  PlayRequest request{resource, kind, parameters};
  request.mParameters.mpController = nullptr;  // the record keeps no reference
  request.mControllerFlags = parameters.mControllerFlags;
  request.mpController = controller.get();
  mPlayRequests.push_back(request);
  controller->SetFlag(parameters.mControllerFlags);
  if (parameters.mbStart) controller->Play();
  return controller;
}

float SoundSystem::GetDialogWaveLength(const Symbol&) { return 0.0f; }

float SoundSystem::GetDialogLineLength(uint32_t) { return 0.0f; }

void SoundSystem::ScheduleChoreSound(const Symbol& sound, const PlaybackController& controller) {
  mChoreSoundRequests.push_back(ChoreSoundRequest{sound, &controller, controller.mPriority, controller.mFlags.mFlags});
  if (mbReportRequests) {
    std::printf("sound: %s on a chore track, priority %d, flags 0x%x\n", sound.AsCString(), controller.mPriority,
                controller.mFlags.mFlags);
  }
}

void SoundSystem::PreloadSoundData(const Symbol& sound) {
  for (auto& [name, count] : mPreloads) {
    if (name == sound) {
      ++count;
      return;
    }
  }
  mPreloads.emplace_back(sound, 1);
}

void SoundSystem::ReleaseSoundDataPreload(const Symbol& sound) {
  for (auto it = mPreloads.begin(); it != mPreloads.end(); ++it) {
    if (it->first == sound) {
      if (--it->second <= 0) mPreloads.erase(it);
      return;
    }
  }
}

int32_t SoundSystem::GetPreloadCount(const Symbol& sound) const {
  for (const auto& [name, count] : mPreloads) {
    if (name == sound) return count;
  }
  return 0;
}
