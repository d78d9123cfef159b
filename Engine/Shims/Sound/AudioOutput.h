// AudioOutput: where the mixer's output goes. Three ways:
// - the device: SDL audio at 48 kHz stereo, its callback mixing on SDL's
//   thread. When no device opens (no sound card, or the dummy driver), the
//   mixer still runs in real time on a thread of ours and its output is
//   dropped: start-up never fails for lack of sound. A program may open the
//   device on its main thread beforehand (PrepareDevice) and lend it: the
//   output then only attaches its mixer to the lent device, so the thread
//   that makes the output never calls SDL (SDL keeps per-thread records for
//   every thread that calls it and frees them only for its own threads).
// - offline: nothing runs by itself; the caller steps blocks of
//   kMixBlockFrames frames and reads them.
// - capture: the caller mixes one engine frame (1/30 s, exactly 1,600
//   frames) at a time into memory, or into a 48 kHz stereo 16-bit WAV file.
// Every way clamps the float mix to [-1, 1] before it leaves.
//
// Threads: made, stepped and closed by one thread (the audio thread). The
// mixer must outlive the output.
#pragma once

#include "Mixer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace SoundShim {

constexpr int32_t kCaptureFramesPerEngineFrame = 1600;  // 48,000 / 30

enum class OutputKind {
  kDevice,   // a sound device (SDL's dummy driver included)
  kDropped,  // no device: a thread of ours mixes in real time and drops the sound
  kOffline,  // stepped by the caller in blocks of kMixBlockFrames
  kCapture,  // stepped by the caller one engine frame at a time
};

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;

  // The device, or the dropped output when none opens. Never null. With a
  // prepared device, the lent one (or the dropped output when preparing
  // found none).
  static std::unique_ptr<AudioOutput> OpenDevice(Mixer& mixer);
  // Main thread, before any OpenDevice: opens the device to lend (silent
  // while no mixer is attached). True when a device opened; false leaves
  // "no device" prepared, so outputs drop their sound. Again: no change.
  static bool PrepareDevice();
  // Main thread, after every output of the lent device closed: closes it.
  static void ReleaseDevice();
  static std::unique_ptr<AudioOutput> OpenOffline(Mixer& mixer);
  // Capture into memory when wavPath is empty, else into that WAV file;
  // null when the file cannot be made.
  static std::unique_ptr<AudioOutput> OpenCapture(Mixer& mixer, const std::string& wavPath);

  virtual OutputKind Kind() const = 0;
  virtual const char* DriverName() const = 0;   // SDL's driver name, "none", "offline" or "capture"

  // Offline: mixes one block; answers its kMixBlockFrames stereo frames,
  // clamped, valid until the next step. Null for other kinds.
  virtual const float* Step() { return StepFrames(kMixBlockFrames); }
  // The same for 1 to kMixBlockFrames frames (a shorter last block).
  virtual const float* StepFrames(int32_t frames) {
    (void)frames;
    return nullptr;
  }
  // Capture: mixes one engine frame (kCaptureFramesPerEngineFrame frames)
  // and keeps it. False for other kinds or when the file write fails.
  virtual bool CaptureEngineFrame() { return false; }
  // Capture into memory: every frame captured so far, stereo, clamped.
  virtual const std::vector<float>& Captured() const;
  // Stops the device or thread; finishes a WAV file (false when that fails).
  // Called by the destructor when not called before.
  virtual bool Close() = 0;
};

}  // namespace SoundShim
