#include "sound/SoundPreload.h"

#include "handles/Ptr.h"
#include "resources/AsyncLoadManager.h"
#include "resources/ResourceAddress.h"
#include "resources/ResourceConcreteLocation.h"
#include "sound/SoundData.h"

namespace {

SoundPreloadSink gSink = nullptr;
void* gSinkContext = nullptr;

void Post(const SoundPreloadMessage& message) {
  if (gSink) gSink(message, gSinkContext);
}

// Provisional: the sound-event type is not built yet; it is recognised by its
// registry name until its description exists.
bool IsSoundEventDataType(const MetaClassDescription* type) {
  static const Symbol kSoundEventData("SoundEventData");
  return type->mHash == kSoundEventData;
}

// A preload batch's sound resource: sound data by the location that holds
// it, a sound event by name; other types are not this system's.
void PreloadFromBatch(const ResourceAddress& address, MetaClassDescription* type, float delay) {
  if (type == GetTypeDescriptionAddress<SoundData>()) {
    const ResourceAddress* root = address.GetRootAddress();
    Ptr<ResourceConcreteLocation> location = root ? ResourceConcreteLocation::FindByAddress(*root) : nullptr;
    if (location) QueueSoundDataForPreload(address.GetResourceName(), location->GetName(), delay);
  } else if (IsSoundEventDataType(type)) {
    QueueSoundEventDataForPreload(address.GetResourceName(), delay);
  }
}

}  // namespace

void SetSoundPreloadSink(SoundPreloadSink sink, void* context) {
  gSink = sink;
  gSinkContext = context;
  // A running sound system takes the preload batches' sound resources.
  AsyncLoadManager::SetSoundPreloadHook(sink ? &PreloadFromBatch : nullptr);
}

void QueueSoundDataForPreload(const Symbol& resourceName, const Symbol& locationName, float delay) {
  SoundPreloadMessage message;
  message.mpName = "QueueSoundDataForPreload";
  message.mResourceName = resourceName;
  message.mLocationName = locationName;
  message.mDelay = delay;
  Post(message);
}

void QueueSoundEventDataForPreload(const Symbol& eventName, float delay) {
  SoundPreloadMessage message;
  message.mpName = "QueueSoundEventDataForPreload";
  message.mResourceName = eventName;
  message.mDelay = delay;
  Post(message);
}
