// SoundLibrarySetup: the engine's start, per-frame step and stop of its
// audio thread.
//
// StartSoundLibrary (engine start-up) opens the sound device on the main
// thread and lends it to the library (the audio thread then never calls the
// device layer itself), builds the audio thread's Context and the queue it
// answers on, starts the thread and waits, polling every 16 ms for at most a
// few seconds, for its "InitComplete". When the library could not be set up
// (or no answer came) the thread is stopped again and the engine goes on
// with sound off. StartSoundLibraryThread starts without waiting; its caller
// (the sound system) reads the replies itself. UpdateSoundLibrary takes and
// drops the thread's replies when nobody reads them and, when capturing, has
// it mix this frame's sound (CaptureSoundLibraryFrame).
// StopSoundLibrary (engine shutdown) stops the thread, frees both and
// closes the device. A thread that does not end within the stop's limit is
// left behind, told to stop: its Context, its reply queue and its capture
// file stay alive (and the device open) until a later start or stop finds
// it ended and frees them; the engine goes on without it meanwhile. Once
// back, such a thread ends at once without touching what its owner lent it
// (AudioThread.h), and until the next start the file hooks answer any late
// call of its library without reaching a resource location.
//
// Capture: with a WAV path, the library mixes offline instead of to the
// device, and each UpdateSoundLibrary mixes exactly one engine frame (1/30 s:
// 1,600 frames at 48 kHz) into the file, 48 kHz stereo 16-bit, waiting until
// the audio thread has written it, so the sound keeps time with the
// pictures. Meanwhile the library's clock moves only with the mixed frames
// and both sound threads read the capture clock (SoundClock.h), which moves
// on by 1/30 s with each captured frame: a line plays whole however slowly
// the engine runs.
//
// Threads: main thread only. Nothing here throws.
#pragma once

#include <cstdint>

#include "sound/SoundBusSystem.h"

namespace SoundSystemInternal::AudioThread {
class Context;
}  // namespace SoundSystemInternal::AudioThread
class SoundMessageQueue;
class DialogSoundNames;

// How long StopSoundLibrary waits for the audio thread by default.
inline constexpr uint32_t kSoundLibraryStopWaitMs = 5000;

// True when the audio thread runs with the library set up. `captureWavPath`:
// null or empty to play to the device, else the WAV file to capture into.
bool StartSoundLibrary(const char* captureWavPath = nullptr);
// The same without waiting: the caller reads the replies, "InitComplete"
// among them, from GetAudioToMainQueue (the sound system does).
// `busHolder` and `dialogNames` (may be null) are lent to the audio thread
// and must outlive it.
bool StartSoundLibraryThread(const char* captureWavPath = nullptr,
                             const SoundBusSystem::BusHolder* busHolder = nullptr,
                             const DialogSoundNames* dialogNames = nullptr);
// Once per engine frame when nothing else reads the replies: drops them,
// then captures the frame.
void UpdateSoundLibrary();
// When capturing, has the audio thread mix this engine frame (the sound
// system's frame calls it after its own messages went out).
void CaptureSoundLibraryFrame();
// False when the thread was left behind (see above); `limitMs` as for
// Context::StopAudioThread.
bool StopSoundLibrary(uint32_t limitMs = kSoundLibraryStopWaitMs);
bool IsSoundLibraryRunning();
// Engine frames captured so far (0 without capture).
int32_t GetCapturedSoundFrames();
// The running thread's Context and the queue it answers on (null when none).
SoundSystemInternal::AudioThread::Context* GetAudioThreadContext();
SoundMessageQueue* GetAudioToMainQueue();
