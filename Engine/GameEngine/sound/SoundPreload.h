// SoundPreload: the two preload requests that the sound system takes from the
// asynchronous object loads. Sound resources are never read as objects by the
// load threads; a preload batch names them to the sound system, which loads
// them on its own thread.
//
// Provisional: the sound system and its audio-thread message queue do not
// exist yet. A message sink stands in for a running sound system (tools and
// tests set one); without a sink the requests do nothing, as they do when the
// sound system is not running. While a sink is set, the asynchronous loads'
// preload batches hand their sound resources here.
//
// Ownership: the sink is a plain function and context owned by whoever set it.
// Threads: the requests come from the main thread; the sink is set and cleared
// on the main thread.
#pragma once

#include "core/Symbol.h"

// One message for the audio thread.
struct SoundPreloadMessage {
  const char* mpName = "";                 // "QueueSoundDataForPreload" or "QueueSoundEventDataForPreload"
  Symbol mResourceName;                    // the sound resource, or the sound event
  Symbol mLocationName;                    // the concrete location of a sound resource; empty for an event
  float mDelay = 0.0f;                     // seconds from now
};

using SoundPreloadSink = void (*)(const SoundPreloadMessage& message, void* context);

void SetSoundPreloadSink(SoundPreloadSink sink, void* context);                           // null: not running
void QueueSoundDataForPreload(const Symbol& resourceName, const Symbol& locationName, float delay);  // posts when running
void QueueSoundEventDataForPreload(const Symbol& eventName, float delay);                 // posts when running
