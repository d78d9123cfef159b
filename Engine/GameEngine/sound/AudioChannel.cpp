/*
 * Drives a sound from play request to stop with one state machine, stepped on each audio tick,
 * while the virtual operations do the library work for each kind. Requests mostly leave flags and
 * settings in mParameters, and the next step acts on them. mRequestedTime is shared by all of
 * this: it is the start position asked for, then the expected position that drift is measured
 * against, then the place a suspended channel resumes from. Loudness is the stored volume times
 * the gain of the fades, and is applied again whenever a fade moves. The time stamps must restart
 * at each start or pause, or idle time would count as playback.
 */
#include "sound/AudioChannel.h"

#include <algorithm>
#include <cmath>

#include "sound/AudioThreadState.h"
#include "sound/SoundMessageKinds.h"
#include "sound/SoundMessagePayloads.h"

namespace SoundSystemInternal::AudioThread {

namespace AudioChannelDetail {

// Fade ids: unique and increasing across every channel of the process.
std::atomic<int32_t> gNextFadeId{0};

}  // namespace AudioChannelDetail

float Channel::Fade::CurrentDb() const {
  // A fade with no duration sits at its target, which also avoids dividing by zero. Otherwise the
  // level moves in a straight line in dB: from 0 to -20 over 2 s, 0.5 s in, gives -5 dB.
  if (std::fabs(mDuration) <= 1e-6f) return mToDb;
  return mFromDb + (mToDb - mFromDb) * mElapsed / mDuration;
}

Channel::Channel(AudioThreadState& state, int32_t internalIndex, int32_t kind, const ChannelParameterBlock& parameters,
                 Symbol name)
    : mInternalIndex(internalIndex),
      mKind(kind),
      mParameters(parameters.mTimeStamp),
      mName(name),
      mPositionSampleStamp(state.ReadCounter()),
      mTickStamp(mPositionSampleStamp),
      mpState(&state) {
  mParameters.CopyFrom(parameters);
}

Channel::~Channel() { mFades.clear(); }

// --- Defaults of the kinds' operations ----------------------------------------------------------

void Channel::Stop(bool) {}
float Channel::GetPosition() { return 0.0f; }
float Channel::GetLength() { return 0.0f; }
bool Channel::IsLooping() { return false; }
bool Channel::CanResume() { return true; }
bool Channel::GetStopReport() { return false; }

// The state is written directly because SetState refuses the move from kPlaying to kSuspended.
void Channel::Suspend() {
  if (IsActive()) {
    // Only a playing channel has a position to keep; one that has not
    // started keeps the position it was asked to start at. Kinds read it
    // here before they give their objects back.
    if (mState == kPlaying) mParameters.mRequestedTime = GetPosition();
    mState = kSuspended;
  }
  // Set even when the channel is not active, so IsSuspendedNow answers true until Resume.
  mbSuspended = true;
}

// Only the flag is cleared. The state machine makes the move back to kStarting at its next step,
// and a looped channel still waits there while the audio is temporarily shut down.
void Channel::Resume() { mbSuspended = false; }
// A kind that does not override this is sent to kStopping at its first step.
bool Channel::IsFailed() { return true; }
void Channel::BeginLoad() {}
bool Channel::IsReady() { return true; }
bool Channel::Start(float) { return true; }
void Channel::ContinueLoad() {}
bool Channel::IsWaiting() { return mbSuspended; }
void Channel::FreeFmodObjects() {}
bool Channel::IgnoresPlayerOrigin() { return false; }
void Channel::Update(float) {}
void Channel::Set3DPosition(const Vector3&) {}
void Channel::ApplyVolume(float) {}
void Channel::ApplyPaused(bool) {}
void Channel::SetParameter(Symbol, float) {}
void Channel::Seek(float) {}
bool Channel::IsPlaying() { return false; }

// --- State ------------------------------------------------------------------------------------------

bool Channel::IsActive() const { return (mState >= kCreated && mState <= kPlaying) || mState == kSuspended; }
// A stopping channel is neither active nor finished: its sound may still be fading out, so
// IsPlayingNow must keep asking the library.
bool Channel::IsFinished() const { return !((mState >= kCreated && mState <= kStopping) || mState == kSuspended); }
bool Channel::IsStopping() const { return mState == kStopping || mState == kStopped || mState < 0 || mState > 6; }
bool Channel::IsPlayingNow() { return !IsFinished() && IsPlaying(); }
bool Channel::IsSuspendedNow() const {
  // A temporary shutdown suspends only looped channels; others that try to start during it are
  // stopped in kStarting.
  return (mpState->mbTemporarilyShutDown && mParameters.mbLooping) || mbSuspended;
}

// A move that is not allowed is ignored without a report, so a caller that depends on it must
// check the state afterwards. For example, kCreated to kStopping does nothing; a new channel has
// to pass through kStarting first.
void Channel::SetState(int32_t state) {
  bool allowed = false;
  switch (mState) {
    case kCreated: allowed = state == kStarting; break;
    case kStarting:
      allowed = state == kLoading || state == kPlaying || state == kStopping || state == kSuspended;
      break;
    case kLoading: allowed = state == kStarting || state == kStopping; break;
    case kPlaying: allowed = state == kStopping; break;
    case kStopping: allowed = state == kStopped; break;
    case kStopped: allowed = false; break;
    case kSuspended: allowed = state == kStarting || state == kStopping; break;
    default: allowed = true; break;
  }
  if (allowed) mState = state;
}

float Channel::TakeTickSeconds() {
  const int64_t now = mpState->ReadCounter();
  const float dt = static_cast<float>(AudioThreadState::TicksToSeconds(now - mTickStamp));
  mTickStamp = now;
  return dt;
}

void Channel::PostPlayed(bool played) {
  SoundMsgChannelPlayed message{};
  message.mChannelId = mParameters.mChannelId;
  message.mbPlayed = played;
  mpState->PostToMain(SoundMessageKind::kChannelPlayed, &message, sizeof message);
}

void Channel::StepStateMachine() {
  // A reference, so each change below is kept for the next tick, for Suspend and for a clone.
  float& expected = mParameters.mRequestedTime;
  const float tolerance = mParameters.mTimeTolerance;
  switch (mState) {
    case kCreated:
      SetState(kStarting);
      // The state is already kStarting here, which the moves to kLoading, kPlaying and kStopping
      // below rely on.
      [[fallthrough]];
    case kStarting: {
      if (mbStopRequested || (mpState->mbTemporarilyShutDown && !mParameters.mbLooping)) {
        SetState(kStopping);
        return;
      }
      if (IsFailed()) {
        if (mParameters.mbMusicChannel) PostPlayed(false);
        SetState(kStopping);
        return;
      }
      if (IsSuspendedNow()) {
        SetState(kSuspended);
        return;
      }
      // This runs again each time the channel returns from kLoading or Start asks for another try,
      // so BeginLoad has to bear repeated calls.
      BeginLoad();
      if (!IsReady()) {
        SetState(kLoading);
        return;
      }
      // A negative start means no particular position was asked for.
      float start = -1.0f;
      if (CanResume() && expected > 0.0f && expected > tolerance) {
        start = expected;
        const float length = GetLength();
        // Length 0 means unknown and skips this check. A request for 12 s into a 10 s sound ends
        // here without playing.
        if (length > 0.0f && start > length) {
          SetState(kStopping);
          return;
        }
      }
      // Sounds no longer than the tolerance, and requests within the first 0.1 s, play from the
      // beginning. With length 30 and tolerance 0.05, a request for 0.08 becomes 0 while one for 5
      // stays 5.
      if (GetLength() <= tolerance || expected <= 0.1f) {
        expected = 0.0f;
        start = 0.0f;
      }
      if (!Start(start)) return;  // not ready in the library: again next tick
      if (mParameters.mbMusicChannel) PostPlayed(true);
      // Time spent loading must not reach the first fade step or the expected position.
      mPositionSampleStamp = mTickStamp = mpState->ReadCounter();
      SetState(kPlaying);
      return;
    }
    case kLoading:
      // A stop is honoured while loading too: a load that never ends must
      // not keep the channel alive for ever.
      if (IsFailed() || mbStopRequested) {
        SetState(kStopping);
        return;
      }
      ContinueLoad();
      // A load that ended goes back through kStarting, where failure, stop and suspension are
      // checked again before anything plays.
      if (!IsWaiting()) SetState(kStarting);
      return;
    case kPlaying: {
      const float dt = TakeTickSeconds();
      if (AdvanceFades(dt)) SetVolume(mParameters.mVolume);
      Update(dt);
      const bool playing = IsPlayingNow();
      // The expected time only grows, while a loop returns to earlier positions, so loops are not
      // corrected.
      if (!IsLooping() && playing) {
        const float drift = std::fabs(GetPosition() - expected);
        const int64_t now = mpState->ReadCounter();
        if (mParameters.mbPaused) {
          // The expected time stands still during a pause, and any movement is taken back.
          if (drift > 1e-6f) Seek(expected);
        } else {
          expected += static_cast<float>(AudioThreadState::TicksToSeconds(now - mPositionSampleStamp));
          // With expected 5.0, 0.02 s elapsed, position 5.5 and tolerance 0.3, the drift of 0.5
          // causes a seek to 5.02. The length test prevents a seek past the end, and also any
          // correction while the length is unknown.
          if (drift >= tolerance && GetLength() >= expected) Seek(expected);
        }
        mPositionSampleStamp = now;
      }
      if (mbStopRequested || !playing) SetState(kStopping);
      return;
    }
    case kStopping: {
      const float dt = TakeTickSeconds();
      if (AdvanceFades(dt)) SetVolume(mParameters.mVolume);
      Update(dt);
      // The library may still be playing a release or fade-out, so the objects are kept until it
      // falls silent.
      if (IsPlayingNow()) return;
      FreeFmodObjects();
      SetState(kStopped);
      return;
    }
    case kStopped:
      return;
    case kSuspended: {
      const float dt = TakeTickSeconds();
      // Fades keep their timing while suspended; the new gain is not applied here.
      AdvanceFades(dt);
      Update(dt);
      if (mbStopRequested)
        SetState(kStopping);
      else if (!IsSuspendedNow())
        SetState(kStarting);
      return;
    }
    default:
      // An out-of-range state accepts any move, so the channel can still be brought to its end.
      Stop(true);
      SetState(kStopping);
      return;
  }
}

// --- Volume and fades ---------------------------------------------------------------------------------

void Channel::SetVolume(float volume) {
  // The volume is stored without the fade gain; storing the product would compound the fades at
  // every tick.
  mParameters.mVolume = volume;
  ApplyVolume(FadeGain() * volume);
}

float Channel::FadeGain() const {
  double sum = 0.0;
  // Adding dB multiplies gains: fades at -6 and -14 dB sum to -20, a gain of 0.1. With no fades
  // the gain is 1.
  for (const auto& [id, fade] : mFades) sum += fade.CurrentDb();
  return static_cast<float>(std::pow(10.0, sum / 20.0));
}

bool Channel::AdvanceFades(float dt) {
  for (auto& [id, fade] : mFades) {
    if (fade.mElapsed < fade.mDuration) {
      // The clamp lands exactly on the duration, so a finished fade fails the test above and no
      // longer counts as moving.
      fade.mElapsed = std::clamp(fade.mElapsed + dt, 0.0f, fade.mDuration);
      return true;
    }
  }
  return false;
}

int32_t Channel::SetFade(int32_t id, float toDb, float duration) {
  auto it = mFades.find(id);
  if (it == mFades.end()) {
    // The passed id is replaced, so the caller must keep the returned one to change this fade
    // later.
    id = AudioChannelDetail::gNextFadeId.fetch_add(1, std::memory_order_relaxed);
    it = mFades.emplace(id, Fade{}).first;
  }
  Fade& fade = it->second;
  // Read before the target is overwritten, so a retargeted fade continues from its present level.
  // Halfway from 0 to -20 it restarts at -10; a new fade starts at 0 dB.
  fade.mFromDb = fade.CurrentDb();
  fade.mToDb = toDb;
  // With a duration of zero AdvanceFades would never report the fade, and its level would not be
  // applied.
  fade.mDuration = std::max(duration, 0.001f);
  fade.mElapsed = 0.0f;
  return id;
}

// --- Requests -------------------------------------------------------------------------------------

void Channel::RequestStop() {
  mbStopRequested = true;
  if (!IsPlayingNow()) return;
  // A sound about to end by itself is left to run out: at 9.7 s of 10 with tolerance 0.5 no stop
  // is sent. A paused one would never get there, so it is stopped anyway.
  const bool nearEnd = !IsLooping() && mParameters.mTimeTolerance > GetLength() - GetPosition();
  if (mParameters.mbPaused || !nearEnd) Stop(false);
}

void Channel::SetPausedByRequest(bool paused) {
  mParameters.mbPaused = paused;
  // Restarting both stamps keeps the paused stretch out of the expected position and the fades.
  mPositionSampleStamp = mTickStamp = mpState->ReadCounter();
  ApplyPaused(paused);
}

void Channel::SetTime(float seconds) {
  mParameters.mRequestedTime = seconds;
  if (!CanResume() || mbStopRequested) return;
  if (IsActive()) {
    if (std::fabs(GetPosition() - seconds) > mParameters.mTimeTolerance) Seek(seconds);
    return;
  }
  // Stopping or stopped: the request plays again from that time.
  Channel* clone = Clone();
  // The clone copies the parameters, including the time just stored, and takes over the same
  // channel id under a new index.
  if (clone != nullptr) mpState->RegisterChannel(clone, mpState->NextChannelIndex(), mParameters.mChannelId);
}

void Channel::SetVolumeByRequest(float volume) {
  // Muting a one-shot sound within the tolerance of its end is ignored; it finishes at its present
  // volume.
  if (std::fabs(volume) > 1e-6f || IsLooping() || GetLength() - GetPosition() >= mParameters.mTimeTolerance)
    SetVolume(volume);
}

void Channel::SetTolerance(float seconds) { mParameters.mTimeTolerance = seconds; }

void Channel::SetPosition(const Vector3& position) {
  // Kept unmapped, so RefreshPosition can map it again when the listener changes.
  mParameters.mPosition = position;
  RefreshPosition();
}

void Channel::RefreshPosition() { Set3DPosition(mpState->MapPosition(mParameters.mPosition, IgnoresPlayerOrigin())); }

}  // namespace SoundSystemInternal::AudioThread
