// The sound-data channel update: a channel that plays a loaded sound file
// takes its pitch, panning, reverb send, filters, bus, snapshot, looping and
// 3D distances from the sound file's own keys, the holder's parameter slots
// and the playing controller's flags (SoundDataChannelUpdate.h).
#include "sound/SoundDataChannelUpdate.h"

#include <cmath>

#include "animation/playback/PlaybackController.h"
#include "animation/values/AnimationValueInterfaceBase.h"
#include "handles/PropertySet.h"
#include "scene/Agent.h"
#include "scene/Scene.h"
#include "sound/SoundBusSnapshot.h"
#include "sound/SoundKeys.h"
#include "sound/SoundReverbDefinition.h"
#include "sound/SoundSystemImplementation.h"

namespace SoundSystemInternal::MainThread {

namespace {

// Serves twice in the channel update: as the cutoff when the property set gives none, and as the
// end the low-pass slot blends towards as it falls to 0.
constexpr float kOpenLowPass = 22000.0f;   // Hz: the low-pass filter lets everything through

// Amplitude ratio, not power: 0 dB gives 1.0, 20 dB gives 10 and -20 dB gives 0.1.
float DecibelFactor(float db) { return std::pow(10.0f, 0.05f * db); }

// Null while the holder's set is not loaded, so callers make one test and keep their defaults.
PropertySet* LoadedProperties(const ChannelHolder& holder) {
  return holder.mhProperties.IsLoaded() ? holder.mhProperties.Get() : nullptr;
}

// A base track that reports at least one key.
bool HasKeyedTrack(const ChannelParameterSlot& slot) {
  return slot.mpBaseTrack && slot.mpBaseTrack->GetKeys(nullptr, nullptr, nullptr) > 0;
}

}  // namespace

float SoundDataVolumeFactor(const ChannelHolder& holder) {
  PropertySet* props = LoadedProperties(holder);
  if (!props) return 1.0f;
  float db = 0.0f;
  props->GetKeyValue<float>(SoundKeys::kDataVolumeDb, &db, 1);
  return DecibelFactor(db);
}

Symbol ChooseBusByKind(const PlaybackController* controller) {
  static const Symbol kVoice("voice"), kMusic("music"), kAmbient("ambient"), kSfx("sfx");
  if (!controller) return kSfx;
  // The order decides when several bits are set: a controller flagged both voice and music plays
  // on the voice bus.
  if (controller->HasFlag(PlaybackController::eVoice)) return kVoice;
  if (controller->HasFlag(PlaybackController::eMusic)) return kMusic;
  if (controller->HasFlag(PlaybackController::eAmbient)) return kAmbient;
  return kSfx;
}

float SceneReverbScale(const PlaybackController* controller, Scene* scene) {
  if (controller && controller->HasFlag(PlaybackController::eMusic | PlaybackController::eAmbient)) return 0.0f;
  // The whole && expression is the condition of the ?:, so a null controller without a scene
  // yields 0.
  if (!scene) return controller && controller->HasFlag(PlaybackController::eVoice) ? 1.0f : 0.0f;
  Agent* agent = scene->GetSceneAgent();
  const Handle<PropertySet>* handle = agent ? &agent->GetAgentPropertiesHandle() : nullptr;
  PropertySet* props = handle && handle->IsLoaded() ? handle->Get() : nullptr;
  if (!props) return 1.0f;
  float scale = 1.0f;
  props->GetKeyValue<float>(Symbol("Scene Audio Reverb Scale"), &scale, 1);
  SoundReverbPreset preset;
  // The preset is tested after the scale is read and overrides it: a scale of 0.5 with preset -1
  // still gives 0. An absent preset key leaves the scale in force.
  if (props->GetKeyValue<SoundReverbPreset>(Symbol("Scene Audio Reverb"), &preset, 1) && preset.mPreset == -1) {
    return 0.0f;
  }
  return scale;
}

Symbol ChooseSoundDataSnapshot(const ChannelHolder& holder) {
  if (PropertySet* props = LoadedProperties(holder)) {
    Handle<SoundBusSnapshot::Snapshot> override;
    // A present key ends the search, whatever its handle holds; the scene's suite is consulted
    // only when the key is absent.
    if (props->GetKeyValue<Handle<SoundBusSnapshot::Snapshot>>(SoundKeys::kDataSnapshotOverride, &override, 1)) {
      return override.GetObjectName();
    }
  }
  Scene* scene = holder.mpController ? holder.mpController->GetScene() : nullptr;
  if (!scene) return Symbol();
  const Handle<SoundBusSnapshot::SnapshotSuite> suite(scene->GetSnapshotSuite());
  if (!suite.IsLoaded() || !suite.Get()) return Symbol();
  // The lookup uses the holder's own bus, not the one ChooseSoundDataBus may take from the file's
  // bus override.
  auto it = suite->mSnapshotMap.find(holder.mBus);
  return it == suite->mSnapshotMap.end() ? Symbol() : it->second.GetObjectName();
}

}  // namespace SoundSystemInternal::MainThread

using namespace SoundSystemInternal::MainThread;

Symbol SoundSystem::Implementation::ChooseSoundDataBus(const ChannelHolder& holder) const {
  // The holder's bus comes first, and the file's key counts only when this fails. Either name must
  // be in mBuses, so the result is a known bus or the empty Symbol.
  if (mBuses.count(holder.mBus)) return holder.mBus;
  if (PropertySet* props = LoadedProperties(holder)) {
    Symbol override;
    if (props->GetKeyValue<Symbol>(SoundKeys::kDataBusOverride, &override, 1) && mBuses.count(override)) return override;
  }
  return Symbol();
}

// Collects the settings from the holder and its properties into locals first, then writes them to
// the channel's state. The channel must have a source, since mpSource is dereferenced untested;
// both controllers and the property set may be null.
void SoundSystem::Implementation::UpdateSoundDataChannel(Channel& channel) {
  ChannelHolder& h = *channel.mpSource;
  SoundChannelState& v = channel.mState;
  PlaybackController* controller = h.mpController.get();
  // Two controllers are in play: this one gives the time at which tracks are evaluated, while
  // mpController gives the flags and the scene.
  const PlaybackController* timing = h.mpTimeController.get();
  Scene* scene = controller ? controller->GetScene() : nullptr;

  float pitch = h.mPitch;
  bool in3d = h.mbPlayIn3d;
  float minDistance = h.mMinDistance, maxDistance = h.mMaxDistance;
  bool lowPass = false, highPass = false;
  float lowPassCutoff = kOpenLowPass, highPassCutoff = 0.0f;
  PropertySet* props = LoadedProperties(h);
  if (props) {
    int32_t cents = 0;
    props->GetKeyValue<int32_t>(SoundKeys::kDataPitchCents, &cents, 1);
    // 1200 cents make an octave: 1200 doubles the pitch, -1200 halves it, and an absent key leaves
    // the factor at 1.
    pitch *= std::pow(2.0f, static_cast<float>(cents) / 1200.0f);
    // The key can turn 3D on for a holder that did not ask for it, but cannot turn it off for one
    // that did.
    if (!in3d) props->GetKeyValue<bool>(SoundKeys::kDataPlayIn3dOnChoreAgent, &in3d, 1);
    // A negative distance means the holder set none; 0 counts as set and keeps the file's key out.
    if (minDistance < 0.0f) props->GetKeyValue<float>(SoundKeys::kSound3dMinDistance, &minDistance, 1);
    if (maxDistance < 0.0f) props->GetKeyValue<float>(SoundKeys::kSound3dMaxDistance, &maxDistance, 1);
    props->GetKeyValue<bool>(SoundKeys::kDataEnableLowPass, &lowPass, 1);
    props->GetKeyValue<bool>(SoundKeys::kDataEnableHighPass, &highPass, 1);
    props->GetKeyValue<float>(SoundKeys::kDataLowPassCutoff, &lowPassCutoff, 1);
    props->GetKeyValue<float>(SoundKeys::kDataHighPassCutoff, &highPassCutoff, 1);
  }

  // Pitch: the "pitch" track eases the smoothed gain towards its value; the
  // track counts once, through the gain, and the slot adds its contributions.
  const ChannelParameterSlot& pitchSlot = h.mSlots[ChannelHolder::eSlot_Pitch];
  if (pitchSlot.mpBaseTrack && timing) {
    ComputedValue<float> out;
    const float full = 1.0f;
    pitchSlot.mpBaseTrack->ComputeValue(&out, nullptr, timing->mEffectiveTime, &full);
    // mLevel persists between updates, so the result depends on how often this runs. With level
    // 1.0, track value 2.0, contribution 0.25 and no additive part, one update gives 1.25 and the
    // next 1.4375.
    channel.mLevel = channel.mLevel + (out.mValue - channel.mLevel) * out.mContribution + out.mAdditiveValue;
  }
  v.SetPitch(pitch * channel.mLevel * Evaluate(pitchSlot, 1.0f, nullptr));

  // Both surround tracks need keys; with only one keyed, the channel falls back to plain panning.
  if (HasKeyedTrack(h.mSlots[ChannelHolder::eSlot_SurroundDirection]) &&
      HasKeyedTrack(h.mSlots[ChannelHolder::eSlot_SurroundExtent])) {
    v.SetEffect0Enabled(true);
    v.SetEffect0ParametersAB(Evaluate(h.mSlots[ChannelHolder::eSlot_SurroundDirection], 1.0f, timing),
                             Evaluate(h.mSlots[ChannelHolder::eSlot_SurroundExtent], 1.0f, timing));
    v.SetEffect0ParameterC(Evaluate(h.mSlots[ChannelHolder::eSlot_LfeSend], 1.0f, timing));
  } else {
    v.SetEffect0Enabled(false);
    v.SetEffect0OffParameter(Evaluate(h.mSlots[ChannelHolder::eSlot_Pan], 0.0f, timing));
  }

  if (mbBusesFromDescription) {
    float wetDb = 0.0f;
    if (props) props->GetKeyValue<float>(SoundKeys::kDataReverbWetMixDb, &wetDb, 1);
    // The file's level and the slot multiply: -20 dB with a slot value of 0.5 gives 0.05.
    v.SetReverbWetLevel(DecibelFactor(wetDb) * Evaluate(h.mSlots[ChannelHolder::eSlot_ReverbWetLevel], 1.0f, timing));
  } else {
    v.SetReverbWetLevel(SceneReverbScale(controller, scene));
  }

  v.SetLowPassEnabled(lowPass);
  v.SetHighPassEnabled(highPass);
  const float a = Evaluate(h.mSlots[ChannelHolder::eSlot_LowPassCutoff], 1.0f, timing);
  // The slot says how much of the file's filter applies: 1 gives the file's cutoff and 0 the open
  // one. A cutoff of 2000 with a slot value of 0.5 gives 12000.
  v.SetLowPassCutoff(lowPassCutoff + (1.0f - a) * (kOpenLowPass - lowPassCutoff));
  // The high-pass opens downwards, so scaling is enough: a slot value of 0 brings the cutoff to 0.
  v.SetHighPassCutoff(Evaluate(h.mSlots[ChannelHolder::eSlot_HighPassCutoff], 1.0f, timing) * highPassCutoff);

  // The event system takes precedence over described buses, and then the holder's bus is passed on
  // without a lookup in mBuses.
  if (mbEventSystem) {
    v.SetBus(h.mBus);
  } else if (mbBusesFromDescription) {
    v.SetBus(ChooseSoundDataBus(h));
  } else {
    v.SetBus(ChooseBusByKind(controller));
  }
  if (mbBusesFromDescription) v.SetSnapshot(ChooseSoundDataSnapshot(h));
  // Without a controller the looping state stays as it was.
  if (controller) v.SetLooping(controller->HasFlag(PlaybackController::eLooping));

  v.mReserved = in3d ? 1 : 0;
  // Position and distances are written only for 3D channels; otherwise this update leaves the
  // earlier values in place.
  if (in3d) {
    UpdateChannelPosition(channel);
    v.SetParameterPair(minDistance, maxDistance);
  }
}
