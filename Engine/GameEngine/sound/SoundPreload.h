// SoundPreload: the two preload requests that the sound system takes from the
// asynchronous object loads. Sound resources are never read as objects by the
// load threads; a preload batch names them to the sound system, which loads
// them on the audio thread ("QueueSoundDataForPreload" for a sound file, with
// the concrete location that holds it; "QueueSoundEventDataForPreload" for an
// event). Without a sound system the requests do nothing.
//
// Threads: main thread.
#pragma once

#include "core/Symbol.h"

// While the sound system exists, the asynchronous loads' preload batches hand
// their sound resources here (the sound system installs and removes it).
void InstallSoundPreloadHook();
void RemoveSoundPreloadHook();
void QueueSoundDataForPreload(const Symbol& resourceName, const Symbol& locationName, float delay);
void QueueSoundEventDataForPreload(const Symbol& eventName, float delay);
