/*
 * Passes the sound resources of a preload batch on to the sound system. The installed hook sorts
 * them by type and calls the matching queue function, which drops the request when no sound system
 * exists.
 */
#include "sound/SoundPreload.h"

#include "handles/Ptr.h"
#include "resources/AsyncLoadManager.h"
#include "resources/ResourceAddress.h"
#include "resources/ResourceConcreteLocation.h"
#include "sound/SoundData.h"
#include "sound/SoundEventData.h"
#include "sound/SoundSystem.h"

namespace {

// A preload batch's sound resource: sound data by the location that holds
// it, a sound event by name; other types are not this system's.
void PreloadFromBatch(const ResourceAddress& address, MetaClassDescription* type, float delay) {
  if (type == GetTypeDescriptionAddress<SoundData>()) {
    const ResourceAddress* root = address.GetRootAddress();
    // The sound system wants the location's name, so an address without a root, or with a root
    // that matches no location, is skipped silently.
    Ptr<ResourceConcreteLocation> location = root ? ResourceConcreteLocation::FindByAddress(*root) : nullptr;
    if (location) QueueSoundDataForPreload(address.GetResourceName(), location->GetName(), delay);
  } else if (type == GetTypeDescriptionAddress<SoundEventData>()) {
    QueueSoundEventDataForPreload(address.GetResourceName(), delay);
  }
}

}  // namespace

void InstallSoundPreloadHook() { AsyncLoadManager::SetSoundPreloadHook(&PreloadFromBatch); }

void RemoveSoundPreloadHook() { AsyncLoadManager::SetSoundPreloadHook(nullptr); }

void QueueSoundDataForPreload(const Symbol& resourceName, const Symbol& locationName, float delay) {
  // Not a recursion: the call goes to the SoundSystem member of the same name.
  if (SoundSystem* system = SoundSystem::Get()) system->QueueSoundDataForPreload(resourceName, locationName, delay);
}

void QueueSoundEventDataForPreload(const Symbol& eventName, float delay) {
  if (SoundSystem* system = SoundSystem::Get()) system->QueueSoundEventDataForPreload(eventName, delay);
}
