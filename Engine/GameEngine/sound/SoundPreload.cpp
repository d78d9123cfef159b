#include "sound/SoundPreload.h"

namespace {

SoundPreloadSink gSink = nullptr;
void* gSinkContext = nullptr;

void Post(const SoundPreloadMessage& message) {
  if (gSink) gSink(message, gSinkContext);
}

}  // namespace

void SetSoundPreloadSink(SoundPreloadSink sink, void* context) {
  gSink = sink;
  gSinkContext = context;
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
