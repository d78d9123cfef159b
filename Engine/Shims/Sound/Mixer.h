// Mixer: the sound library's software mixer. Voices play PcmSources into
// submix buses; buses form a tree that ends in the master bus, whose output
// is the stereo mix at 48 kHz.
//
// A voice resamples its source by its pitch (linear interpolation), follows
// its loop points and loop count, passes a low-pass and a high-pass filter
// (second-order, cut-offs in Hz; 0 turns one off), and is scaled by its gain
// and 3D gain and placed by its pan (or by explicit left and right gains).
// A bus filters, pans (as a balance) and scales the sum of its voices and
// child buses; a muted bus sends silence while its voices play on; a paused
// bus sends silence and its voices hold their place, as does a paused voice.
//
// Threads: one thread (the audio thread) makes and changes buses and voices
// and reads their status; one other thread (the output callback, or whoever
// steps the offline output) calls Mix. Changes are copied into the mixing
// side at the start of each block under a short lock, and the voices'
// positions and events are published at its end, so a block never sees half
// a change. Mix never decodes and never frees a source or a buffer (what it
// lets go of is released by the audio thread at its next call); it
// allocates only when a table outgrows its reserve (more than 256 voice
// slots or 64 buses, or more than 1,024 events left untaken). Ids carry a
// generation: a removed voice's or bus's id answers false ever after, and
// its slot is reused at once.
//
// Mix is deterministic: the same calls give the same samples, bit for bit
// (the mixer's sources are built without floating-point contraction).
#pragma once

#include "PcmSource.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace SoundShim {

constexpr int32_t kMixRate = 48000;         // output frames per second
constexpr int32_t kMixBlockFrames = 480;    // the offline step: 10 ms
constexpr float kFilterOffHz = 0.0f;        // a cut-off of 0 turns a filter off
constexpr float kFilterOpenHz = 22000.0f;   // a low-pass at or above this passes everything
constexpr float kFilterMinHz = 10.0f;       // a high-pass below this passes everything
constexpr uint32_t kNoMixerId = 0;          // never a voice or bus id

struct BusParams {
  float mGain = 1.0f;                // linear
  bool mMuted = false;
  bool mPaused = false;
  float mLowPassHz = kFilterOffHz;   // second-order low-pass; 0 or kFilterOpenHz and above: off
  float mHighPassHz = kFilterOffHz;  // second-order high-pass; 0 or below kFilterMinHz: off
  float mPan = 0.0f;                 // balance, -1 left .. 1 right
};

struct VoiceParams {
  float mGain = 1.0f;                // the channel's volume (fades included), linear
  float m3DGain = 1.0f;              // the distance roll-off, computed by the caller
  float mPitch = 1.0f;               // rate ratio: 1 plays at the source's own rate
  float mPan = 0.0f;                 // -1 left .. 1 right (constant power for mono)
  bool mUseLevels = false;           // place by mLeftGain/mRightGain instead of mPan
  float mLeftGain = 1.0f;
  float mRightGain = 1.0f;
  float mLowPassHz = kFilterOffHz;
  float mHighPassHz = kFilterOffHz;
  uint32_t mLoopStart = 0;           // first frame of the loop
  uint32_t mLoopEnd = 0xFFFFFFFFu;   // last frame of the loop, inclusive (clamped to the end)
  int32_t mLoopCount = 0;            // -1 loops for ever, 0 plays through once, n loops n more times (a new value restarts the count)
  bool mPaused = false;              // holds its place, sends silence
  bool mMuted = false;               // plays on silently
};

struct VoiceStatus {
  int64_t mFrame = 0;                // the source frame the voice plays next
  uint32_t mFraction = 0;            // fraction of a frame past mFrame, in 1/2^32
  int32_t mLoopsLeft = 0;            // as mLoopCount: -1 for ever
  bool mEnded = false;               // played to its end; it stays until removed
  uint64_t mStarvedFrames = 0;       // output frames that found no decoded data
};

enum class VoiceEventKind {
  kSyncPoint,  // mIndex: the index into the source's sync points that was crossed
  kEnded,      // the voice played to its end
};

struct VoiceEvent {
  uint32_t mVoice = kNoMixerId;
  VoiceEventKind mKind = VoiceEventKind::kEnded;
  int32_t mIndex = 0;
};

// The listener and a 3D position as the caller's channels need them: the
// gain of linear-square roll-off between the minimum and maximum distance
// and the pan from the direction (right is up × forward, a left-handed frame).
struct Listener3D {
  float mPosition[3] = {0.0f, 0.0f, 0.0f};
  float mForward[3] = {0.0f, 0.0f, 1.0f};
  float mUp[3] = {0.0f, 1.0f, 0.0f};
};

struct Placement3D {
  float mGain = 1.0f;  // 1 within the minimum distance, 0 beyond the maximum
  float mPan = 0.0f;   // -1 left .. 1 right
};

Placement3D Place3D(const Listener3D& listener, const float position[3], float minDistance,
                    float maxDistance);

class Mixer {
 public:
  Mixer();
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // Audio thread.
  uint32_t MasterBus() const;                                      // always there
  uint32_t AddBus(uint32_t parent);                                // kNoMixerId when parent is unknown
  bool RemoveBus(uint32_t bus);                                    // its voices and children move to its parent; never the master
  bool SetBusParent(uint32_t bus, uint32_t parent);                // false for the master or a cycle
  bool SetBusParams(uint32_t bus, const BusParams& params);
  bool GetBusParams(uint32_t bus, BusParams& out) const;
  uint32_t AddVoice(std::shared_ptr<PcmSource> source, uint32_t bus, int64_t startFrame,
                    const VoiceParams& params);                    // kNoMixerId without source or bus
  bool RemoveVoice(uint32_t voice);
  bool SetVoiceParams(uint32_t voice, const VoiceParams& params);
  bool GetVoiceParams(uint32_t voice, VoiceParams& out) const;
  bool SetVoiceBus(uint32_t voice, uint32_t bus);
  bool SeekVoice(uint32_t voice, int64_t frame);                   // from the next block on
  bool GetVoiceStatus(uint32_t voice, VoiceStatus& out) const;     // as of the last block mixed
  void TakeEvents(std::vector<VoiceEvent>& out);                   // appends the events since the last call
  int32_t VoiceCount() const;                                      // voices not removed
  uint64_t MixedFrames() const;                                    // frames mixed since construction

  // Mixing thread: mixes frames stereo frames (interleaved, unclamped) into
  // stereoOut, replacing what was there. Any frame count; blocks of
  // kMixBlockFrames keep offline renders comparable.
  void Mix(float* stereoOut, int32_t frames);

 private:
  struct Impl;
  std::unique_ptr<Impl> mImpl;
};

}  // namespace SoundShim
