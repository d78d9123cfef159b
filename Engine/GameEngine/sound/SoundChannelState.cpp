/*
 * Holds one channel's settings beside a mask of what has changed, so that the sender can post the
 * differences alone. Plain settings pass through three helpers that compare, raise a bit and
 * store; stop, time, position, the panner switch and the time tolerance add rules of their own.
 * For sending, two parallel switches turn a float setting's bit into a parameter id and a value.
 * Posting leaves the mask alone: the caller clears a bit after success, so a full buffer loses no
 * change.
 */
#include "sound/SoundChannelState.h"

#include <cmath>
#include <cstring>

#include "platform/base/Timer.h"
#include "sound/SoundClock.h"
#include "sound/SoundMessageBuffer.h"
#include "sound/SoundMessageKinds.h"
#include "sound/SoundMessagePayloads.h"

namespace SoundChannelStateDetail {

// The float rule: a change of more than 1e-6, or a NaN on either side.
bool Differs(float a, float b) { return !(std::fabs(double(a) - double(b)) <= 1e-6); }

// Stores a float and raises its bit when it changed.
void SetFloat(SoundChannelState& state, float& field, float value, uint32_t bit) {
  // The comparison is with the last stored value, not the last sent one, and the store follows
  // either way. Going from 0.5 to 0.75 raises the bit; setting 0.75 again does not.
  if (Differs(field, value)) state.RaiseChangeBits(bit);
  field = value;
}

void SetFlag(SoundChannelState& state, bool& field, bool value, uint32_t bit) {
  if (field != value) state.RaiseChangeBits(bit);
  field = value;
}

void SetName(SoundChannelState& state, Symbol& field, Symbol value, uint32_t bit) {
  if (field != value) state.RaiseChangeBits(bit);
  field = value;
}

}  // namespace SoundChannelStateDetail

SoundChannelState::SoundChannelState() : SoundChannelState(SoundClock::ReadCounter()) {}

// The mask starts empty, so the defaults alone cause no messages; CreateChannel raises the start
// bit itself. The tolerance of 0.5 is also the lowest value that RaiseTimeTolerance can leave in a
// fresh record.
SoundChannelState::SoundChannelState(int64_t stamp)
    : mChannelId(-1),
      mChangeMask(0),
      mTimeStamp(stamp),
      mRequestedTime(0.0f),
      mEstimatedTime(0.0f),
      mVolume(1.0f),
      mPitch(1.0f),
      mTimeTolerance(0.5f),
      mbStopRequested(false),
      mbPaused(false),
      mbLooping(false),
      mbMusicChannel(false),
      mReserved(0),
      mPadding0{},
      mPosition(),
      mBus(),
      mSnapshot(),
      mbEffect0Enabled(false),
      mbLowPassEnabled(false),
      mbHighPassEnabled(false),
      mPadding1(0),
      mSnapshotLevel(0.0f),  // set by the channel's owner before it counts
      mEffect0OffParameter(0.0f),
      mEffect0ParameterA(0.0f),
      mEffect0ParameterB(0.0f),
      mEffect0ParameterC(0.0f),
      mReverbWetLevel(1.0f),
      mParameterA(-1.0f),
      mParameterB(-1.0f),
      mLowPassCutoff(-1.0f),
      mHighPassCutoff(-1.0f) {}

void SoundChannelState::RequestStop() {
  // The flag outlasts the change bit: PostChannelChanges zeroes the mask once the stop is posted,
  // and this test then keeps later calls from raising a second stop. No setter takes the flag
  // back.
  if (mbStopRequested) return;
  mbStopRequested = true;
  RaiseChangeBits(kStopRequested);
}

void SoundChannelState::SetTime(float time, bool force) {
  SetTimeAt(time, force, SoundClock::ReadCounter());
}

void SoundChannelState::SetTimeAt(float time, bool force, int64_t now) {
  // A negative time is refused before the estimate and the stamp are touched, so the next valid
  // call still counts the whole interval.
  if (time < 0.0f) return;
  // The estimate advances by the real time since the stamp; the ticks are subtracted as integers
  // first, so a large counter loses no precision. With an estimate of 2.0 s, 0.1 s elapsed and a
  // tolerance of 0.5, a time of 2.3 is 0.2 away and sends nothing, while 3.0 is 0.9 away and
  // counts as a jump.
  mEstimatedTime += static_cast<float>(double(now - mTimeStamp) * SecondsPerTick());
  if (!force && std::fabs(mEstimatedTime - time) < mTimeTolerance) {
    // Keeping up: take the time without a message; the estimate runs on.
    mRequestedTime = time;
  } else {
    // A forced call with the time already requested raises nothing. The refresh forces the time
    // each frame while paused, so a time that stands still is not sent again and again.
    if (SoundChannelStateDetail::Differs(mRequestedTime, time)) {
      mRequestedTime = time;
      RaiseChangeBits(kTime);
    }
    mEstimatedTime = time;
  }
  // Both branches need the new stamp, since the estimate now stands at this moment; with the old
  // one the next call would add the same ticks twice.
  mTimeStamp = now;
}

void SoundChannelState::SetVolume(float volume) {
  SoundChannelStateDetail::SetFloat(*this, mVolume, volume, kVolume);
}
void SoundChannelState::SetPitch(float pitch) {
  SoundChannelStateDetail::SetFloat(*this, mPitch, pitch, kPitch);
}

void SoundChannelState::SetPosition(const Vector3& position) {
  const double dx = double(position.x) - mPosition.x;
  const double dy = double(position.y) - mPosition.y;
  const double dz = double(position.z) - mPosition.z;
  const double squared = dx * dx + dy * dy + dz * dz;
  // The limit is a distance of 0.001. A smaller move is not stored, so slow drift adds up: steps
  // of 0.0004 along one axis raise the bit on the third, at 0.0012. The negated test lets a NaN
  // count as a change.
  if (!(squared <= 1e-6)) {
    mPosition = position;
    RaiseChangeBits(kPosition);
  }
}

void SoundChannelState::SetEffect0OffParameter(float value) {
  SoundChannelStateDetail::SetFloat(*this, mEffect0OffParameter, value, kEffect0OffParameter);
}
void SoundChannelState::SetReverbWetLevel(float level) {
  SoundChannelStateDetail::SetFloat(*this, mReverbWetLevel, level, kReverbWetLevel);
}

void SoundChannelState::SetParameterPair(float a, float b) {
  SoundChannelStateDetail::SetFloat(*this, mParameterA, a, kParameterA);
  SoundChannelStateDetail::SetFloat(*this, mParameterB, b, kParameterB);
}

void SoundChannelState::SetBus(Symbol bus) { SoundChannelStateDetail::SetName(*this, mBus, bus, kBus); }
void SoundChannelState::SetPaused(bool paused) {
  SoundChannelStateDetail::SetFlag(*this, mbPaused, paused, kPaused);
}
void SoundChannelState::SetLooping(bool looping) {
  SoundChannelStateDetail::SetFlag(*this, mbLooping, looping, kLooping);
}
void SoundChannelState::SetLowPassEnabled(bool enabled) {
  SoundChannelStateDetail::SetFlag(*this, mbLowPassEnabled, enabled, kLowPassEnabled);
}
void SoundChannelState::SetHighPassEnabled(bool enabled) {
  SoundChannelStateDetail::SetFlag(*this, mbHighPassEnabled, enabled, kHighPassEnabled);
}
void SoundChannelState::SetLowPassCutoff(float hz) {
  SoundChannelStateDetail::SetFloat(*this, mLowPassCutoff, hz, kLowPassCutoff);
}
void SoundChannelState::SetHighPassCutoff(float hz) {
  SoundChannelStateDetail::SetFloat(*this, mHighPassCutoff, hz, kHighPassCutoff);
}

void SoundChannelState::SetEffect0Enabled(bool enabled) {
  // While the panner is on, PostRemainingChanges drops the pan bit unsent, and while it is off the
  // three panner bits. A switch must therefore raise them all, as values may have changed unheard.
  if (mbEffect0Enabled == enabled) return;
  mbEffect0Enabled = enabled;
  // The panner's parameters (or the pan used without it) go out again.
  RaiseChangeBits(kEffect0OffParameter | kEffect0Enabled | kEffect0ParameterA | kEffect0ParameterB |
                  kEffect0ParameterC);
}

void SoundChannelState::SetEffect0ParametersAB(float a, float b) {
  SoundChannelStateDetail::SetFloat(*this, mEffect0ParameterA, a, kEffect0ParameterA);
  SoundChannelStateDetail::SetFloat(*this, mEffect0ParameterB, b, kEffect0ParameterB);
}
void SoundChannelState::SetEffect0ParameterC(float value) {
  SoundChannelStateDetail::SetFloat(*this, mEffect0ParameterC, value, kEffect0ParameterC);
}
void SoundChannelState::SetSnapshot(Symbol snapshot) {
  SoundChannelStateDetail::SetName(*this, mSnapshot, snapshot, kSnapshot);
}
void SoundChannelState::SetSnapshotLevel(float level) {
  SoundChannelStateDetail::SetFloat(*this, mSnapshotLevel, level, kSnapshotLevel);
}

void SoundChannelState::RaiseTimeTolerance(float seconds) {
  // The refresh offers a tolerance every frame: at speed 0.9 it is 0.625 / 0.9, about 0.69, and a
  // later 0.5 is dropped here.
  if (seconds < mTimeTolerance) return;
  SoundChannelStateDetail::SetFloat(*this, mTimeTolerance, seconds, kTimeTolerance);
}

void SoundChannelState::CopyFrom(const SoundChannelState& o) {
  mChannelId = o.mChannelId;
  // Pending bits travel with the copy. A new field has to be added to this list by hand; the
  // padding is skipped, so a payload zeroed beforehand keeps its zero bytes there.
  mChangeMask = o.mChangeMask;
  mTimeStamp = o.mTimeStamp;
  mRequestedTime = o.mRequestedTime;
  mEstimatedTime = o.mEstimatedTime;
  mVolume = o.mVolume;
  mPitch = o.mPitch;
  mTimeTolerance = o.mTimeTolerance;
  mbStopRequested = o.mbStopRequested;
  mbPaused = o.mbPaused;
  mbLooping = o.mbLooping;
  mbMusicChannel = o.mbMusicChannel;
  mReserved = o.mReserved;
  mPosition = o.mPosition;
  mBus = o.mBus;
  mSnapshot = o.mSnapshot;
  mbEffect0Enabled = o.mbEffect0Enabled;
  mbLowPassEnabled = o.mbLowPassEnabled;
  mbHighPassEnabled = o.mbHighPassEnabled;
  mSnapshotLevel = o.mSnapshotLevel;
  mEffect0OffParameter = o.mEffect0OffParameter;
  mEffect0ParameterA = o.mEffect0ParameterA;
  mEffect0ParameterB = o.mEffect0ParameterB;
  mEffect0ParameterC = o.mEffect0ParameterC;
  mReverbWetLevel = o.mReverbWetLevel;
  mParameterA = o.mParameterA;
  mParameterB = o.mParameterB;
  mLowPassCutoff = o.mLowPassCutoff;
  mHighPassCutoff = o.mHighPassCutoff;
}

// Expects exactly one bit; a combination falls to the default. Ids do not follow bit order:
// kTimeTolerance is the highest bit but has id 4. Position, bus, snapshot and the flags answer 0
// because they have messages of their own.
int32_t SoundChannelState::ParameterIdForBit(uint32_t bit) {
  switch (bit) {
    case kTime: return 1;
    case kVolume: return 2;
    case kPitch: return 3;
    case kTimeTolerance: return 4;
    case kEffect0OffParameter: return 5;
    case kEffect0ParameterA: return 6;
    case kEffect0ParameterB: return 7;
    case kEffect0ParameterC: return 8;
    case kReverbWetLevel: return 9;
    case kParameterA: return 10;
    case kParameterB: return 11;
    case kLowPassCutoff: return 12;
    case kHighPassCutoff: return 13;
    case kSnapshotLevel: return 14;
    default: return 0;
  }
}

// The cases must match those of ParameterIdForBit: a bit listed only there would be posted with
// the value 0.
float SoundChannelState::ParameterValueForBit(uint32_t bit) const {
  switch (bit) {
    case kTime: return mRequestedTime;
    case kVolume: return mVolume;
    case kPitch: return mPitch;
    case kTimeTolerance: return mTimeTolerance;
    case kEffect0OffParameter: return mEffect0OffParameter;
    case kEffect0ParameterA: return mEffect0ParameterA;
    case kEffect0ParameterB: return mEffect0ParameterB;
    case kEffect0ParameterC: return mEffect0ParameterC;
    case kReverbWetLevel: return mReverbWetLevel;
    case kParameterA: return mParameterA;
    case kParameterB: return mParameterB;
    case kLowPassCutoff: return mLowPassCutoff;
    case kHighPassCutoff: return mHighPassCutoff;
    case kSnapshotLevel: return mSnapshotLevel;
    default: return 0.0f;
  }
}

bool PostChannelParameter(SoundMessageBuffer& buffer, const SoundChannelState& state, uint32_t bit) {
  if ((state.mChangeMask & bit) == 0) return true;
  const int32_t id = SoundChannelState::ParameterIdForBit(bit);
  if (id == 0) return false;
  // For channel 7 with kPitch raised and a pitch of 1.5 the message is {7, 3, 1.5}.
  SoundMsgChangeChannelParameter payload{state.mChannelId, id, state.ParameterValueForBit(bit)};
  return buffer.Post(SoundMessageKind::kChangeChannelParameter, &payload, sizeof payload);
}
