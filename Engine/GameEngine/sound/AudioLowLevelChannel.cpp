// The low-level sound channel (see AudioLowLevelChannel.h).
#include "sound/AudioLowLevelChannel.h"

#include <cmath>
#include <cstdint>

#include "Sound/SoundLibrary.h"
#include "sound/AudioBus.h"
#include "sound/AudioThreadState.h"

namespace SoundSystemInternal::AudioThread {

namespace AudioLowLevelChannelDetail {

// At the next sync point the channel leaves its loop for the sample after
// the loop's end (its user data), or stops when there is none, and the
// callback takes itself off.
FMOD_RESULT PlayTail(FMOD::ChannelControl* control, FMOD_CHANNELCONTROL_TYPE type,
                     FMOD_CHANNELCONTROL_CALLBACK_TYPE callback, void*, void*) {
  // Other callback types reach this function too, such as the end of the channel, and must pass
  // through without touching the position.
  if (control == nullptr || type != FMOD_CHANNELCONTROL_CHANNEL || callback != FMOD_CHANNELCONTROL_CALLBACK_SYNCPOINT)
    return FMOD_OK;
  FMOD::Channel* channel = static_cast<FMOD::Channel*>(control);
  void* data = nullptr;
  channel->getUserData(&data);
  const uint32_t after = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data));
  // Zero can't be a real tail start, since a tail begins at least one sample in, so it serves as
  // the mark for "no tail".
  if (after == 0)
    channel->stop();
  else
    channel->setPosition(after, FMOD_TIMEUNIT_PCM);
  // One jump is enough. If the callback stayed on, a later sync point inside the tail would send
  // playback back to the tail's start.
  channel->setCallback(nullptr);
  return FMOD_OK;
}

}  // namespace AudioLowLevelChannelDetail

using namespace AudioLowLevelChannelDetail;

LowLevelChannel::LowLevelChannel(AudioThreadState& state, int32_t internalIndex,
                                 const ChannelParameterBlock& parameters, Symbol name, Symbol location,
                                 bool releaseNow, bool stream)
    : Channel(state, internalIndex, kLowLevel, parameters, name),
      mLocation(location),
      mbReleaseNow(releaseNow),
      mbStream(stream) {
  // Takes the loader reference that the destructor gives back. The key is built from mName and
  // mLocation, so both must be set by now.
  state.mLoader.Request(GetKey(), stream ? SoundDataLoader::kStream : SoundDataLoader::kSample, false);
}

LowLevelChannel::~LowLevelChannel() {
  FreeFmodObjects();
  mpState->mLoader.Release(GetKey(), mbReleaseNow);
  mpState->EndSnapshotEntry(mLinkedSnapshot);
}

// --- Loading and starting ----------------------------------------------------------------------------

void LowLevelChannel::BeginLoad() { mpSound = mpState->mLoader.GetSound(GetKey(), false); }

// A sound that failed to load also gives null here, so this alone can't tell slow from broken;
// IsFailed answers that.
bool LowLevelChannel::IsWaiting() { return mbSuspended || mpState->mLoader.GetSound(GetKey(), false) == nullptr; }

bool LowLevelChannel::IsFailed() { return mpState->mLoader.HasFailed(GetKey()); }

// Answers false only when the library says the sound is not ready, so that the start can be tried
// again. Other failures answer true with mpChannel unset, and IsPlaying then reports false.
bool LowLevelChannel::Start(float position) {
  FMOD::System* system = mpState->mpLowLevelSystem;
  if (system == nullptr || mpSound == nullptr) return true;  // nothing plays: the channel ends
  FMOD::Channel* channel = nullptr;
  // Started paused, so that mode, bus, volume and effects are all in place before the first sample
  // is heard; the real pause state is set at the very end.
  const FMOD_RESULT played = system->playSound(mpSound, nullptr, true, &channel);
  if (played == FMOD_ERR_NOTREADY) return false;
  if (played != FMOD_OK || channel == nullptr) return true;
  mpChannel = channel;

  FMOD_MODE mode = mParameters.mbLooping ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF;
  channel->setLoopCount(mParameters.mbLooping ? -1 : 0);
  if (Is3D()) {
    mode |= FMOD_3D | FMOD_3D_LINEARSQUAREROLLOFF;
  } else {
    mode |= FMOD_2D;
    // The plain pan is used only while the pan effect is off, and a value within 0.000001 of the
    // centre is not worth a call.
    if (!mParameters.mbEffect0Enabled && std::fabs(mParameters.mEffect0OffParameter) > 1e-6f)
      channel->setPan(mParameters.mEffect0OffParameter);
  }
  channel->setMode(mode);
  if (Is3D()) {
    channel->set3DMinMaxDistance(mParameters.mParameterA, mParameters.mParameterB);
    const Vector3 at = mpState->MapPosition(mParameters.mPosition, IgnoresPlayerOrigin());
    const FMOD_VECTOR where{at.x, at.y, at.z};
    channel->set3DAttributes(&where, nullptr);
  }
  // A channel started again after Suspend still remembers its old bus. Clearing it keeps SetBus
  // from returning early and leaving the new library channel unattached.
  mCurrentBus = Symbol();
  SetBus(mParameters.mBus);
  channel->setVolume(FadeGain() * mParameters.mVolume);
  channel->setPitch(mParameters.mPitch);
  // Must follow SetBus, because the send is scaled by the reverb gain of the bus in mCurrentBus.
  SetReverbWet(mParameters.mReverbWetLevel);
  // Seconds become whole milliseconds, so 1.25 gives 1250. The test also keeps negative values out
  // of the unsigned conversion.
  if (position > 0.0f) channel->setPosition(static_cast<uint32_t>(position * 1000.0f), FMOD_TIMEUNIT_MS);

  // Each effect goes in at index 0, in front of those before it, so with all three on the order
  // from the head is pan, high-pass, low-pass.
  if (mParameters.mbLowPassEnabled) mpLowPassDsp = MakeEffect(kLowPassEffect);
  if (mParameters.mbHighPassEnabled) mpHighPassDsp = MakeEffect(kHighPassEffect);
  if (mParameters.mbEffect0Enabled) mpPanDsp = MakeEffect(kPanEffect);

  uint32_t length = 0, loopStart = 0;
  mpSound->getLength(&length, FMOD_TIMEUNIT_PCM);
  mpSound->getLoopPoints(&loopStart, FMOD_TIMEUNIT_PCM, &mLoopEnd, FMOD_TIMEUNIT_PCM);
  // The loop end is the last sample inside the loop. With a length of 48000 and a loop from 0 to
  // 47999 the loop is the whole sound and there is no tail; with a loop end of 31999 a tail starts
  // at 32000, and sync points are looked for.
  if (!(loopStart == 0 && length == mLoopEnd + 1)) {
    int32_t syncPoints = 0;
    mpSound->getNumSyncPoints(&syncPoints);
    mbHasSyncPoints = syncPoints >= 1;
  }
  channel->setPaused(mParameters.mbPaused);
  return true;
}

FMOD::DSP* LowLevelChannel::MakeEffect(int32_t effect) {
  FMOD::System* system = mpState->mpLowLevelSystem;
  if (system == nullptr || mpChannel == nullptr) return nullptr;
  const FMOD_DSP_TYPE type = effect == kLowPassEffect    ? FMOD_DSP_TYPE_LOWPASS
                             : effect == kHighPassEffect ? FMOD_DSP_TYPE_HIGHPASS
                                                         : FMOD_DSP_TYPE_PAN;
  FMOD::DSP* dsp = nullptr;
  if (system->createDSPByType(type, &dsp) != FMOD_OK || dsp == nullptr) return nullptr;
  if (effect == kLowPassEffect) {
    dsp->setParameterFloat(0, mParameters.mLowPassCutoff);
  } else if (effect == kHighPassEffect) {
    dsp->setParameterFloat(0, mParameters.mHighPassCutoff);
  } else {
    // The indices 2, 3 and 5 set below are the ones SetSurroundDirection, SetSurroundExtent and
    // SetLfeSend write to later; keep them in step.
    dsp->setParameterInt(6, 0);
    dsp->setParameterFloat(2, mParameters.mEffect0ParameterA);
    dsp->setParameterFloat(3, mParameters.mEffect0ParameterB);
    dsp->setParameterFloat(5, mParameters.mEffect0ParameterC);
  }
  mpChannel->addDSP(0, dsp);
  return dsp;
}

void LowLevelChannel::ReleaseEffect(FMOD::DSP*& dsp) {
  if (dsp != nullptr) dsp->release();
  // The slot is cleared through the reference, so the setters skip it, a second call does nothing,
  // and SetEffectEnabled can make a new effect.
  dsp = nullptr;
}

// --- Buses -------------------------------------------------------------------------------------------

void LowLevelChannel::SetBus(Symbol name) {
  mParameters.mBus = name;
  Bus* bus = nullptr;
  Symbol key = name;
  // A named bus is looked up directly, after translation when Studio buses are in use. An unnamed
  // one is found through the asset map by the sound's own name, but only without Studio buses.
  if (name.GetCRC() != 0) {
    if (mpState->mbStudioBuses) key = mpState->TranslateBusName(name);
    auto it = mpState->mBuses.find(key);
    if (it != mpState->mBuses.end()) bus = it->second.Get();
  } else if (!mpState->mbStudioBuses && mpState->mpBusHolder != nullptr) {
    const auto& assets = mpState->mpBusHolder->assetMap;
    auto mapped = assets.find(mName);
    if (mapped != assets.end()) {
      auto it = mpState->mBuses.find(mapped->second);
      if (it != mpState->mBuses.end()) {
        bus = it->second.Get();
        key = mapped->second;
      }
    }
  }
  // An unknown name or an unmapped sound ends up on the SFX bus, and the key becomes that bus's
  // own, so mCurrentBus names the bus really used and not the one asked for.
  if (bus == nullptr) {
    bus = mpState->mpSfxBus;
    key = mpState->KeyOfBus(bus);
  }
  if (key == mCurrentBus) return;
  mCurrentBus = key;
  if (mpChannel != nullptr && bus != nullptr) mpChannel->setChannelGroup(bus->GetAttachGroup());
}

// --- Stopping and queries -----------------------------------------------------------------------------

void LowLevelChannel::Stop(bool immediate) {
  if (mpChannel == nullptr) return;
  // Without a sync point PlayTail would never be called, so a soft stop has to cut the sound like
  // an immediate one.
  if (immediate || !mbHasSyncPoints) {
    mpChannel->stop();
    return;
  }
  mpChannel->setMode(FMOD_LOOP_OFF);
  // Set before the callback, which reads it. A loop end of 31999 stores 32000; the initial
  // 0xFFFFFFFF wraps to 0, which PlayTail takes as a plain stop.
  mpChannel->setUserData(reinterpret_cast<void*>(static_cast<uintptr_t>(uint32_t(mLoopEnd + 1))));
  mpChannel->setCallback(PlayTail);
}

float LowLevelChannel::GetPosition() {
  uint32_t ms = 0;
  if (mpChannel != nullptr) mpChannel->getPosition(&ms, FMOD_TIMEUNIT_MS);
  return float(ms) * 0.001f;
}

float LowLevelChannel::GetLength() {
  FMOD::Sound* sound = mpSound;
  // With no sound held, the library channel is asked which one it is playing.
  if (sound == nullptr && mpChannel != nullptr) mpChannel->getCurrentSound(&sound);
  if (sound == nullptr) return 0.0f;
  FMOD_OPENSTATE state = FMOD_OPENSTATE_ERROR;
  const FMOD_RESULT asked = sound->getOpenState(&state, nullptr, nullptr, nullptr);
  if (asked != FMOD_OK || state == FMOD_OPENSTATE_ERROR) {
    ReportFailedSoundCall(asked);
    return 0.0f;
  }
  // A length the library does not know yet is unknown for this tick (0);
  // the channel asks again at the next one.
  uint32_t ms = 0;
  return sound->getLength(&ms, FMOD_TIMEUNIT_MS) == FMOD_OK ? float(ms) * 0.001f : 0.0f;
}

bool LowLevelChannel::IsPlaying() {
  bool playing = false;
  // The library invalidates the handle of a channel that has ended, so a failed call counts as not
  // playing.
  if (mpChannel == nullptr || mpChannel->isPlaying(&playing) != FMOD_OK) return false;
  return playing;
}

void LowLevelChannel::Seek(float seconds) {
  if (mpChannel != nullptr) mpChannel->setPosition(static_cast<uint32_t>(seconds * 1000.0f), FMOD_TIMEUNIT_MS);
}

void LowLevelChannel::ApplyVolume(float volume) {
  if (mpChannel != nullptr) mpChannel->setVolume(volume);
}

void LowLevelChannel::ApplyPaused(bool paused) {
  if (mpChannel != nullptr) mpChannel->setPaused(paused);
}

void LowLevelChannel::Set3DPosition(const Vector3& position) {
  if (!Is3D() || mpChannel == nullptr) return;
  const FMOD_VECTOR where{position.x, position.y, position.z};
  mpChannel->set3DAttributes(&where, nullptr);
}

void LowLevelChannel::Update(float) {
  // A bus's reverb gain may have changed, so the stored level is sent again with the new gain.
  if (mpState->mbReverbSendsChanged) SetReverbWet(mParameters.mReverbWetLevel);
}

void LowLevelChannel::FreeFmodObjects() {
  ReleaseEffect(mpPanDsp);
  ReleaseEffect(mpLowPassDsp);
  ReleaseEffect(mpHighPassDsp);
}

void LowLevelChannel::Suspend() {
  // The position is read before the channel goes.
  Channel::Suspend();
  FreeFmodObjects();
  // Gives back the reference that Resume asks for again.
  mpState->mLoader.Release(GetKey(), mbReleaseNow);
  mpSound = nullptr;
  // While this is null the setters only store their values; Start applies them to the next library
  // channel.
  mpChannel = nullptr;
}

void LowLevelChannel::Resume() {
  mpState->mLoader.Request(GetKey(), mbStream ? SoundDataLoader::kStream : SoundDataLoader::kSample, false);
  Channel::Resume();
}

Channel* LowLevelChannel::Clone() {
  // The copy starts from the parameters as changed so far and makes its own loader request in the
  // constructor. The snapshot entry is not carried over.
  return new LowLevelChannel(*mpState, -1, mParameters, mName, mLocation, mbReleaseNow, mbStream);
}

// --- Changes from the main thread ------------------------------------------------------------------

void LowLevelChannel::SetPitch(float pitch) {
  mParameters.mPitch = pitch;
  if (mpChannel != nullptr) mpChannel->setPitch(pitch);
}

void LowLevelChannel::SetPan(float pan) {
  mParameters.mEffect0OffParameter = pan;
  // A 3D channel only stores the value, since its placement comes from its position.
  if (mpChannel != nullptr && !Is3D()) mpChannel->setPan(pan);
}

void LowLevelChannel::SetSurroundDirection(float value) {
  mParameters.mEffect0ParameterA = value;
  if (mpPanDsp != nullptr) mpPanDsp->setParameterFloat(2, value);
}

void LowLevelChannel::SetSurroundExtent(float value) {
  mParameters.mEffect0ParameterB = value;
  if (mpPanDsp != nullptr) mpPanDsp->setParameterFloat(3, value);
}

void LowLevelChannel::SetLfeSend(float value) {
  mParameters.mEffect0ParameterC = value;
  if (mpPanDsp != nullptr) mpPanDsp->setParameterFloat(5, value);
}

void LowLevelChannel::SetReverbWet(float wet) {
  // The level is stored without the bus gain, so repeated calls from Update don't compound. A
  // level of 0.5 on a bus with gain 0.5 sends 0.25, and an unknown bus counts as gain 1.
  mParameters.mReverbWetLevel = wet;
  if (mpChannel == nullptr) return;
  auto it = mpState->mBuses.find(mCurrentBus);
  const float gain = it != mpState->mBuses.end() ? it->second->GetReverbGain() : 1.0f;
  mpChannel->setReverbProperties(0, wet * gain);
}

void LowLevelChannel::Set3DMinDistance(float distance) {
  mParameters.mParameterA = distance;
  float low = 0.0f, high = 0.0f;
  // The library sets both distances in one call, so the current pair is read first to keep the
  // maximum as it is.
  if (mpChannel == nullptr || !Is3D() || mpChannel->get3DMinMaxDistance(&low, &high) != FMOD_OK) return;
  mpChannel->set3DMinMaxDistance(distance, high);
}

void LowLevelChannel::Set3DMaxDistance(float distance) {
  mParameters.mParameterB = distance;
  float low = 0.0f, high = 0.0f;
  if (mpChannel == nullptr || !Is3D() || mpChannel->get3DMinMaxDistance(&low, &high) != FMOD_OK) return;
  mpChannel->set3DMinMaxDistance(low, distance);
}

void LowLevelChannel::SetLowPassCutoff(float hz) {
  mParameters.mLowPassCutoff = hz;
  if (mpLowPassDsp != nullptr) mpLowPassDsp->setParameterFloat(0, hz);
}

void LowLevelChannel::SetHighPassCutoff(float hz) {
  mParameters.mHighPassCutoff = hz;
  if (mpHighPassDsp != nullptr) mpHighPassDsp->setParameterFloat(0, hz);
}

void LowLevelChannel::SetSnapshotWeight(float weight) {
  if (mLinkedSnapshot >= 0) mpState->SetSnapshotEntryWeight(mLinkedSnapshot, weight);
}

void LowLevelChannel::SetLooped(bool looped) {
  mParameters.mbLooping = looped;
  if (mpChannel == nullptr) return;
  // A count of -1 repeats without end and 0 plays once; the loop mode must change along with it.
  mpChannel->setLoopCount(looped ? -1 : 0);
  mpChannel->setMode(looped ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
}

void LowLevelChannel::SetEffectEnabled(int32_t effect, bool enabled) {
  FMOD::DSP** slot = nullptr;
  switch (effect) {
    case kPanEffect: mParameters.mbEffect0Enabled = enabled; slot = &mpPanDsp; break;
    case kLowPassEffect: mParameters.mbLowPassEnabled = enabled; slot = &mpLowPassDsp; break;
    case kHighPassEffect: mParameters.mbHighPassEnabled = enabled; slot = &mpHighPassDsp; break;
    default: return;
  }
  if (!enabled) {
    // The flag is already stored, so with no library channel nothing more is needed: Start makes
    // the effects whose flags are on. The null test keeps a second enable from adding a duplicate.
    ReleaseEffect(*slot);
  } else if (mpChannel != nullptr && *slot == nullptr) {
    *slot = MakeEffect(effect);
  }
}

void LowLevelChannel::SetSnapshot(const Ptr<SoundBusSnapshot::Snapshot>& snapshot, float weight) {
  // The old entry ends before its index is overwritten; afterwards nothing here could end it. The
  // index is -1 when no snapshot was linked.
  mpState->EndSnapshotEntry(mLinkedSnapshot);
  mLinkedSnapshot = mpState->AddSnapshotEntry(snapshot, weight);
}

}  // namespace SoundSystemInternal::AudioThread
