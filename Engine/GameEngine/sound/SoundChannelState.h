// SoundChannelState: the settings of one channel and the changes not yet
// sent to the audio thread: a 116-byte record that the play messages carry
// whole ("PlaySoundData", "PlaySoundEventData", "PlayAmbience") and that the
// main thread keeps once per channel.
//
// Setters store a value and raise the value's change bit only when it really
// changed: floats by more than 1e-6 (a NaN on either side counts as a
// change), the position when the squared distance is above 1e-6, flags and
// names when they differ. The frame work turns raised bits into messages
// and clears a bit only once its message is posted, so a change that did
// not fit this frame goes out with a later one.
//
// The record holds no pointer: its layout is the same in every build and is
// pinned below (offsets in the comments). Copying with CopyFrom copies every
// field and none of the padding.
//
// Ownership: a plain value, held by a main-thread channel record or copied
// into a payload. Threads: the thread that holds it (main thread for the
// records). Never allocates, locks or throws.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Symbol.h"
#include "core/Vector.h"

class SoundMessageBuffer;

#pragma pack(push, 4)
class SoundChannelState {
 public:
  // Change bits, and the ids "ChangeChannelParameter" gives the float settings.
  enum ChangeBit : uint32_t {
    kStartPending = 0x1,          // the play message has not been sent
    kStopRequested = 0x2,
    kTime = 0x4,                  // parameter 1
    kVolume = 0x8,                // parameter 2
    kPitch = 0x10,                // parameter 3
    kPosition = 0x20,
    kEffect0OffParameter = 0x40,  // parameter 5: pan
    kReverbWetLevel = 0x80,       // parameter 9
    kParameterA = 0x100,          // parameter 10: 3D minimum distance
    kParameterB = 0x200,          // parameter 11: 3D maximum distance
    kBus = 0x400,
    kPaused = 0x800,
    kLooping = 0x1000,
    kLowPassEnabled = 0x2000,
    kHighPassEnabled = 0x4000,
    kLowPassCutoff = 0x8000,      // parameter 12
    kHighPassCutoff = 0x10000,    // parameter 13
    kEffect0Enabled = 0x20000,    // the surround panner
    kEffect0ParameterA = 0x40000, // parameter 6: surround direction
    kEffect0ParameterB = 0x80000, // parameter 7: surround extent
    kEffect0ParameterC = 0x100000,// parameter 8: LFE send
    kSnapshot = 0x200000,
    kSnapshotLevel = 0x400000,    // parameter 14
    kTimeTolerance = 0x800000,    // parameter 4
  };

  SoundChannelState();                              // defaults, stamped with the performance counter now
  explicit SoundChannelState(int64_t stamp);        // the same with a given counter value

  // Setters (each raises its bit as the header says).
  void RequestStop();                               // 0x2, the first call only
  void SetTime(float time, bool force);             // 0x4 on a jump; see SetTimeAt
  void SetTimeAt(float time, bool force, int64_t now);  // the same at a given counter value
  void SetVolume(float volume);                     // 0x8
  void SetPitch(float pitch);                       // 0x10
  void SetPosition(const Vector3& position);        // 0x20
  void SetEffect0OffParameter(float value);         // 0x40
  void SetReverbWetLevel(float level);              // 0x80
  void SetParameterPair(float a, float b);          // 0x100, 0x200, each by itself
  void SetBus(Symbol bus);                          // 0x400
  void SetPaused(bool paused);                      // 0x800
  void SetLooping(bool looping);                    // 0x1000
  void SetLowPassEnabled(bool enabled);             // 0x2000
  void SetHighPassEnabled(bool enabled);            // 0x4000
  void SetLowPassCutoff(float hz);                  // 0x8000
  void SetHighPassCutoff(float hz);                 // 0x10000
  void SetEffect0Enabled(bool enabled);             // 0x40, 0x20000, 0x40000, 0x80000, 0x100000 together
  void SetEffect0ParametersAB(float a, float b);    // 0x40000, 0x80000, each by itself
  void SetEffect0ParameterC(float value);           // 0x100000
  void SetSnapshot(Symbol snapshot);                // 0x200000
  void SetSnapshotLevel(float level);               // 0x400000
  void RaiseTimeTolerance(float seconds);           // 0x800000; never lowers it

  void CopyFrom(const SoundChannelState& other);    // every field, no padding
  void RaiseChangeBits(uint32_t bits) { mChangeMask |= bits; }
  void ClearChangeBits(uint32_t bits) { mChangeMask &= ~bits; }  // after their messages were posted

  // "ChangeChannelParameter": the parameter id of a float setting's bit (0
  // for a bit that is no parameter) and the value it carries.
  static int32_t ParameterIdForBit(uint32_t bit);
  float ParameterValueForBit(uint32_t bit) const;   // 0 for a bit that is no parameter

  int32_t mChannelId;           //   0  -1: none
  uint32_t mChangeMask;         //   4
  int64_t mTimeStamp;           //   8  performance counter at the last time update
  float mRequestedTime;         //  16  seconds
  float mEstimatedTime;         //  20  seconds
  float mVolume;                //  24  linear gain
  float mPitch;                 //  28  ratio
  float mTimeTolerance;         //  32  seconds
  bool mbStopRequested;         //  36
  bool mbPaused;                //  37
  bool mbLooping;               //  38
  bool mbMusicChannel;          //  39  reports "ChannelPlayed"
  uint8_t mReserved;            //  40  copied (the play-in-3D byte)
  uint8_t mPadding0[3];         //  41
  Vector3 mPosition;            //  44
  Symbol mBus;                  //  56  output bus name
  Symbol mSnapshot;             //  64  bus snapshot resource name
  bool mbEffect0Enabled;        //  72  the surround panner
  bool mbLowPassEnabled;        //  73
  bool mbHighPassEnabled;       //  74
  uint8_t mPadding1;            //  75
  float mSnapshotLevel;         //  76
  float mEffect0OffParameter;   //  80  pan, while the panner is off
  float mEffect0ParameterA;     //  84  surround direction
  float mEffect0ParameterB;     //  88  surround extent
  float mEffect0ParameterC;     //  92  LFE send
  float mReverbWetLevel;        //  96  linear
  float mParameterA;            // 100  3D minimum distance
  float mParameterB;            // 104  3D maximum distance
  float mLowPassCutoff;         // 108  Hz, -1: unset
  float mHighPassCutoff;        // 112  Hz, -1: unset
};
#pragma pack(pop)

static_assert(sizeof(SoundChannelState) == 116, "the channel record travels whole in the play messages");
static_assert(alignof(SoundChannelState) == 4);
static_assert(offsetof(SoundChannelState, mTimeStamp) == 8 && offsetof(SoundChannelState, mbStopRequested) == 36 &&
              offsetof(SoundChannelState, mPosition) == 44 && offsetof(SoundChannelState, mBus) == 56 &&
              offsetof(SoundChannelState, mSnapshot) == 64 && offsetof(SoundChannelState, mbEffect0Enabled) == 72 &&
              offsetof(SoundChannelState, mSnapshotLevel) == 76 && offsetof(SoundChannelState, mHighPassCutoff) == 112);

// The other share of the sound code names the same record this way.
using ChannelParameterBlock = SoundChannelState;

// Posts one "ChangeChannelParameter" {channel id, parameter id, value} for a
// float setting's bit when that bit is raised. True when it was posted or the
// bit is not raised; false when the message did not fit (the caller keeps
// the bit) or the bit is no parameter.
[[nodiscard]] bool PostChannelParameter(SoundMessageBuffer& buffer, const SoundChannelState& state, uint32_t bit);
