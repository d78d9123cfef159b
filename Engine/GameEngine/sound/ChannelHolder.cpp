// Channel holders: the slots, their evaluation and the preparation of a
// sound file's holder (ChannelHolder.h).
#include "sound/ChannelHolder.h"

#include <cmath>

#include "animation/playback/Animation.h"
#include "animation/values/AnimationValueInterfaceBase.h"
#include "chore/Chore.h"
#include "chore/ChoreInst.h"
#include "handles/PropertySet.h"
#include "sound/SoundData.h"
#include "sound/SoundKeys.h"

namespace SoundSystemInternal::MainThread {

namespace {

// The start-volume window: a controller that plays for less than this with
// no contribution yet is read from its volume curve instead.
constexpr float kStartWindow = 1.0f / 15.0f;
constexpr float kOneFrame = 1.0f / 30.0f;

}  // namespace

// A missing value gives 1.0, the neutral factor, since results are multiplied into a slot. The
// value is computed at full contribution.
float ValueAt(AnimationValueInterfaceBase* value, float time) {
  if (!value) return 1.0f;
  ComputedValue<float> out;   // absolute 0, additive 0, contribution 0
  const float full = 1.0f;
  value->ComputeValue(&out, nullptr, time, &full);
  return out.mValue + out.mAdditiveValue;
}

float EvaluateSlot(const ChannelParameterSlot& slot, float start, const PlaybackController* timing) {
  float x = start;
  // A usable base track replaces the start value and does not scale it. With start 0.8, a track at
  // 0.5 and contributions of 0.5 and 1.0, the result is 0.25; without a timing controller, or with
  // an empty track, it is 0.4.
  if (timing && slot.mpBaseTrack && !slot.mpBaseTrack->IsEmpty()) x = ValueAt(slot.mpBaseTrack, timing->mEffectiveTime);
  for (const ParameterContribution& c : slot.mContributions) {
    const float f = c.mpValue && c.mpController ? ValueAt(c.mpValue, c.mpController->mEffectiveTime) : 1.0f;
    x *= f;
  }
  return x;
}

void AddContribution(ChannelParameterSlot& slot, AnimationValueInterfaceBase* value, PlaybackController* controller) {
  if (!value || !controller) return;
  slot.mContributions.push_back({value, Ptr<PlaybackController>(controller)});
}

void AddChoreContributions(ChannelParameterSlot& slot, PlaybackController* controller, bool language,
                           const Symbol& key, const Symbol& languageKey, const Symbol& sfxKey) {
  // Climbs from the given controller through its parents, so nested chores each add their factors
  // and multiply together. The Ptr holds a reference to the controller of the current step.
  for (Ptr<PlaybackController> c(controller); c; c = c->GetParent()) {
    ChoreInst* inst = c->GetObjData<ChoreInst>(Symbol());
    Chore* chore = inst ? inst->GetChore() : nullptr;
    const int32_t own = chore ? chore->FindOwnAgent() : -1;
    ChoreAgent* agent = own >= 0 ? chore->GetAgent(own) : nullptr;
    const ChoreResource* track = agent ? agent->GetAgentResource() : nullptr;
    // A level without a usable track is skipped, but the climb goes on to its parent.
    if (!track) continue;
    const Animation& animation = track->mControlAnimation;
    AddContribution(slot, animation.FindValue(key, GetTypeDescription<float>()), c.get());
    AddContribution(slot, animation.FindValue(language ? languageKey : sfxKey, GetTypeDescription<float>()), c.get());
  }
}

// The slot's name stays, so FindSlot still finds the slot after a release.
void ClearSlot(ChannelParameterSlot& slot) {
  slot.mpBaseTrack = nullptr;
  for (ParameterContribution& c : slot.mContributions) {
    c.mpController = nullptr;
    c.mpValue = nullptr;
  }
  slot.mContributions.clear();
}

float EvaluateTrack(const VolumeCurve& curve, float time) {
  return curve.mpValue ? ValueAt(curve.mpValue, time) : 1.0f;
}

// --- ChannelHolder ---------------------------------------------------------------------------

ChannelHolder::ChannelHolder() {
  // The name table is read by slot index, so its order must match SlotIndex; a new slot needs its
  // entry at the same position.
  for (int32_t i = 0; i < eSlotCount; ++i) mSlots[i].mName = SoundKeys::kTrackNames[i].mKey;
}

ChannelHolder::~ChannelHolder() { ReleaseControllers(); }

void ChannelHolder::AddRef(int32_t delta) {
  // fetch_add returns the count before the change, so adding delta gives the new count and just
  // one caller sees it reach 0. The holder may be gone after this line, so nothing may touch its
  // members here. The count starts at 0, so a new holder lives until a reference is taken and
  // released.
  if (mRefCount.fetch_add(delta, std::memory_order_acq_rel) + delta == 0) delete this;
}

SoundSystem::AudioResource ChannelHolder::GetAudioResource() const {
  SoundSystem::AudioResource resource;
  resource.mHandle = mResource;
  resource.mEventName = mEventName;
  resource.mKind = mKind;
  return resource;
}

ChannelParameterSlot* ChannelHolder::FindSlot(const Symbol& name) {
  for (ChannelParameterSlot& slot : mSlots) {
    if (slot.mName == name) return &slot;
  }
  return nullptr;
}

void ChannelHolder::ReleaseControllers() {
  mpController = nullptr;
  mpTimeController = nullptr;
  mpChoreAnimation = nullptr;   // its tracks were the slots' base tracks
  for (ChannelParameterSlot& slot : mSlots) ClearSlot(slot);
  for (ChannelParameterSlot& slot : mExtraSlots) ClearSlot(slot);
  mExtraSlots.clear();
}

void ChannelHolder::ApplyStreamProperty() {
  if (!GetAudioResource().IsLoadedSoundData()) return;
  const Handle<SoundData> sound(mResource);
  SoundData* data = sound.Get();
  PropertySet* props = mhProperties.IsLoaded() ? mhProperties.Get() : nullptr;
  if (!data || !props) return;
  bool stream = false;
  // The flag is set only when the key is found and true; a missing key leaves the sound as it was.
  if (props->GetKeyValue<bool>(SoundKeys::kDataPlayAsStream, &stream, 1) && stream) data->SetStream(true);
}

void ChannelHolder::PrepareSoundDataHolder() {
  if (!GetAudioResource().IsLoadedSoundData()) return;
  const Handle<SoundData> sound(mResource);
  // Has to precede ApplyStreamProperty, which does nothing without a loaded property set. A set
  // that is already loaded is kept.
  if (!mhProperties.IsLoaded()) mhProperties = SoundData::GetProperties(sound.GetObjectName());
  ApplyStreamProperty();
  if (mpChoreAnimation) {
    // Every slot but "volume" takes the chore's float track of the same name.
    for (int32_t i = eSlot_LangResVolume; i < eSlotCount; ++i) {
      // By name and float type: a track of the same name but another type would
      // be read as a float.
      mSlots[i].mpBaseTrack = mpChoreAnimation->FindValue(mSlots[i].mName, GetTypeDescription<float>());
    }
  }
  using SoundMessageKind::Make;
  // The key order matters: the call below passes them by position, and the language flag then
  // picks the second or the third. The general key is added in either case, so a localised line
  // with general pitch 0.5 and language pitch 0.5 gets a factor of 0.25.
  struct ChoreKeys {
    SlotIndex mSlot;
    Symbol mKeys[3];   // general, language line, sound effect
  };
  static constexpr ChoreKeys kChoreKeys[] = {
      {eSlot_Pitch, {Make("Chore Pitch"), Make("Chore Language Pitch"), Make("Chore Sfx Pitch")}},
      {eSlot_ReverbWetLevel,
       {Make("Chore Reverb Wet Level"), Make("Chore Language Reverb Wet Level"), Make("Chore Sfx Reverb Wet Level")}},
      {eSlot_LowPassCutoff,
       {Make("Chore Low Pass Filter Cutoff Frequency"), Make("Chore Language Low Pass Filter Cutoff Frequency"),
        Make("Chore Sfx Low Pass Filter Cutoff Frequency")}},
      {eSlot_HighPassCutoff,
       {Make("Chore High Pass Filter Cutoff Frequency"), Make("Chore Language High Pass Filter Cutoff Frequency"),
        Make("Chore Sfx High Pass Filter Cutoff Frequency")}},
  };
  for (const ChoreKeys& k : kChoreKeys) {
    ChannelParameterSlot& slot = mSlots[k.mSlot];
    // Without this, preparing the holder again would apply each factor twice: a pitch of 0.5 would
    // become 0.25.
    slot.mContributions.clear();
    AddChoreContributions(slot, mpController.get(), mbLanguage, k.mKeys[0], k.mKeys[1], k.mKeys[2]);
  }
}

// Without a controller the factor is 1.0; otherwise it is the controller's active contribution,
// except just after the start. There a contribution of exactly 0 may only mean that the controller
// has not been mixed in yet, so the volume curve is consulted, provided a separate timing
// controller exists.
float ChannelHolder::StartVolume() const {
  PlaybackController* playing = mpController.get();
  if (!playing) return 1.0f;
  const float v = playing->mActiveContribution;
  PlaybackController* timing = mpTimeController.get();
  if (timing && timing != playing && v == 0.0f && playing->mEffectiveTime < kStartWindow) {
    // Reads the curve at two points shortly ahead: with the timing controller at 2.0 s, at about
    // 2.033 s and 2.067 s. Equal values mean a level that holds, which is used at once; if they
    // differ, the curve is still moving and the contribution of 0 stands.
    const float a = EvaluateTrack(mVolumeCurve, timing->mEffectiveTime + kOneFrame);
    const float b = EvaluateTrack(mVolumeCurve, timing->mEffectiveTime + kStartWindow);
    if (std::fabs(a - b) <= 1e-6f) return a;
  }
  return v;
}

}  // namespace SoundSystemInternal::MainThread
