// SoundLibrarySetup: the engine's start and stop of its audio thread.
//
// StartSoundLibrary (engine start-up) builds the audio thread's Context and
// the queue it answers on, starts the thread and waits, polling every 16 ms
// for at most a few seconds, for its "InitComplete". When the library could
// not be set up (or no answer came) the thread is stopped again and the
// engine goes on with sound off. StopSoundLibrary (engine shutdown) stops
// the thread and frees both.
//
// Threads: main thread only. Nothing here throws.
#pragma once

#include <cstdint>

namespace SoundSystemInternal::AudioThread {
class Context;
}  // namespace SoundSystemInternal::AudioThread
class SoundMessageQueue;

// True when the audio thread runs with the library set up.
bool StartSoundLibrary();
void StopSoundLibrary();
bool IsSoundLibraryRunning();
// The running thread's Context and the queue it answers on (null when none).
SoundSystemInternal::AudioThread::Context* GetAudioThreadContext();
SoundMessageQueue* GetAudioToMainQueue();
