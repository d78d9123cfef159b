// The calls the scenes and the chores' footsteps make into the sound system,
// filled while it exists.
#include "chore/ChoreSoundHooks.h"
#include "scene/SceneSoundHooks.h"
#include "sound/FileName.h"
#include "sound/SoundData.h"
#include "sound/SoundEventBankDummy.h"
#include "sound/SoundEventData.h"
#include "sound/SoundPreload.h"
#include "sound/SoundSystem.h"

namespace {

// Connects scenes and chore footsteps to the sound system through tables of function pointers.
// SoundSystem installs them once its instance is set and removes them before clearing it. The
// lambdas capture nothing: those that need the system fetch it on each call and do nothing when it
// is absent, while the preload pair works directly on the named sound data.
Handle<SoundData> SoundDataNamed(const Symbol& name) {
  Handle<SoundData> sound;
  sound.SetObject(name);
  return sound;
}

}  // namespace

void InstallSoundSystemHooks() {
  InstallSoundPreloadHook();
  SceneSoundHooks& scene = GetSceneSoundHooks();
  // A scene's banks become the given ones: the old set is released and the
  // new one requested; a bank in both is neither unloaded nor loaded again.
  scene.mpSetSceneEventBanks = [](const Symbol& owner, const DCArray<FileName<SoundEventBankDummy>>& banks) {
    SoundSystem* sound = SoundSystem::Get();
    if (!sound) return;
    // Both calls only queue names. Going from banks {A, B} to {B, C} queues A and B for unloading
    // and B and C for loading. An empty list leaves just the release.
    sound->ReleaseEventBanksOfOwner(owner);
    for (int32_t i = 0; i < banks.GetSize(); ++i) sound->RequestEventBankLoad(banks[i].GetFileName(), owner);
  };
  scene.mpReleaseSceneSounds = [](const Symbol& owner) {
    if (SoundSystem* sound = SoundSystem::Get()) sound->ReleaseEventBanksOfOwner(owner);
  };

  scene.mpResetBusEffects = [] {
    if (SoundSystem* sound = SoundSystem::Get()) sound->ResetBusEffects();
  };

  ChoreSoundHooks& footsteps = GetChoreSoundHooks();
  footsteps.mpPlayEvent = [](const Symbol& event, Scene* where, const Vector3& position, float volume) {
    SoundSystem* sound = SoundSystem::Get();
    if (!sound) return;
    Handle<SoundEventData> data;
    data.SetObject(event);
    SoundSystem::PlayParams params;
    params.mpScene = where;
    // Without this flag the position would be ignored. No controller is given, so each event plays
    // on a new one.
    params.mbPlayIn3d = true;
    params.mPosition[0] = position.x;
    params.mPosition[1] = position.y;
    params.mPosition[2] = position.z;
    params.mVolume = volume;
    sound->Play(SoundSystem::AudioResource(data), params);
  };
  footsteps.mpCanLoadEvent = [](const Symbol& event) { return CanLoadSoundEvent(event); };
  footsteps.mpPlaySoundData = [](const Symbol& name, Scene* where, const Symbol& bus, float volume) {
    SoundSystem* sound = SoundSystem::Get();
    if (!sound) return;
    SoundSystem::PlayParams params;
    params.mpScene = where;
    // No position is set, so this sound does not play in 3d. An empty bus leaves the sound on its
    // own output bus.
    params.mBus = bus;
    params.mVolume = volume;
    sound->Play(SoundSystem::AudioResource(SoundDataNamed(name)), params);
  };
  footsteps.mpPreloadSoundData = [](const Symbol& name) {
    Handle<SoundData> data = SoundDataNamed(name);
    // A sound that is not in memory is skipped silently.
    if (data.IsLoaded() && data.Get()) data->Preload(0);
  };
  footsteps.mpReleaseSoundDataPreload = [](const Symbol& name) {
    Handle<SoundData> data = SoundDataNamed(name);
    if (data.IsLoaded() && data.Get()) data->Unload();
  };
}

void RemoveSoundSystemHooks() {
  RemoveSoundPreloadHook();
  // Assigning a default-constructed table resets all its entries at once, so a hook added to the
  // table later is covered here too.
  GetSceneSoundHooks() = SceneSoundHooks();
  GetChoreSoundHooks() = ChoreSoundHooks();
}
