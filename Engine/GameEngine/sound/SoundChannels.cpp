// The main-thread channel records: creation, the refresh from their source,
// the per-frame change pass and the play messages.
#include <cmath>
#include <cstring>
#include <new>

#include "core/MainHeap.h"
#include "handles/PropertySet.h"
#include "platform/base/Timer.h"
#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourceLogicalLocation.h"
#include "sound/SoundData.h"
#include "sound/SoundEventData.h"
#include "sound/SoundMessageBuffer.h"
#include "sound/SoundMessageKinds.h"
#include "sound/SoundMessagePayloads.h"
#include "sound/SoundSystemImplementation.h"

using SoundSystemInternal::MainThread::SoundChannelSource;
using SoundSystemInternal::MainThread::EvaluateContributions;
using SoundSystemInternal::MainThread::IsControllerPlaying;
using SoundSystemInternal::MainThread::SoundParameterBinding;

void SoundChannelSource::AddRef(int32_t delta) {
  if (mRefCount.fetch_add(delta, std::memory_order_acq_rel) + delta == 0) delete this;
}

namespace {

constexpr uint32_t kHeader = SoundMessageBuffer::kHeaderSize;

float DecibelsToLinear(float db) { return std::pow(10.0f, db / 20.0f); }

uint32_t FreeBytes(const SoundMessageBuffer& buffer) { return buffer.GetCapacity() - buffer.GetLength(); }

// The sound file's own settings ("Sound Data: ..." keys), read once.
void ReadSoundDataProperties(SoundChannelSource& source) {
  source.mbPropertiesRead = true;
  if (source.mKind != SoundSystem::eAudioResource_SoundData) return;
  const Handle<SoundData> sound(source.mResource);
  Handle<PropertySet> props = SoundData::GetProperties(sound.GetObjectName());
  PropertySet* set = props.Get();
  if (!set) return;
  float volumeDb = 0.0f, reverbDb = 0.0f;
  int32_t cents = 0;
  set->GetKeyValue<float>(Symbol("Sound Data: Volume dB"), &volumeDb, 1);
  set->GetKeyValue<float>(Symbol("Sound Data: Reverb Wet Mix dB"), &reverbDb, 1);
  set->GetKeyValue<int32_t>(Symbol("Sound Data: Pitch Cents"), &cents, 1);
  set->GetKeyValue<Symbol>(Symbol("Sound Data: Bus Override"), &source.mPropBus, 1);
  set->GetKeyValue<bool>(Symbol("Sound Data: Play as Stream"), &source.mbPropStream, 1);
  set->GetKeyValue<bool>(Symbol("Sound Data: Enable Low Pass Filter"), &source.mbPropLowPass, 1);
  set->GetKeyValue<bool>(Symbol("Sound Data: Enable High Pass Filter"), &source.mbPropHighPass, 1);
  set->GetKeyValue<float>(Symbol("Sound Data: Low Pass Filter Cutoff Frequence"), &source.mPropLowPassCutoff, 1);
  set->GetKeyValue<float>(Symbol("Sound Data: High Pass Filter Cutoff Frequence"), &source.mPropHighPassCutoff, 1);
  source.mPropVolume = DecibelsToLinear(volumeDb);
  source.mPropReverbWet = DecibelsToLinear(reverbDb);
  source.mPropPitch = std::pow(2.0f, static_cast<float>(cents) / 1200.0f);
}

// The event key of an event or snapshot resource. Provisional: the event
// resources carry no key of their own yet; the resource's name stands for it.
Symbol EventKeyOf(const HandleBase& resource) { return resource.GetObjectName(); }

// The "ChangeChannelParameter" bits the remaining-changes poster sends, in order.
constexpr uint32_t kRemainingParameterBits[] = {
    SoundChannelState::kPitch,         SoundChannelState::kReverbWetLevel, SoundChannelState::kParameterA,
    SoundChannelState::kParameterB,    SoundChannelState::kLowPassCutoff,  SoundChannelState::kHighPassCutoff,
};

}  // namespace

// --- Records ------------------------------------------------------------------------------------

int32_t SoundSystem::Implementation::CreateChannel(const Ptr<Source>& source) {
  const int32_t id = mNextId++;
  Channel& channel = mChannelRecords[id];
  channel.mState.mChannelId = id;
  channel.mState.RaiseChangeBits(SoundChannelState::kStartPending);
  channel.mpSource = source;
  if (source && !source->mbPropertiesRead) ReadSoundDataProperties(*source);
  for (const auto& [name, value] : source->mParameters) channel.mParameters[name] = value;
  RefreshChannelFromSource(channel, true);
  return id;
}

SoundSystem::Implementation::Channel* SoundSystem::Implementation::FindChannel(int32_t id) {
  auto it = mChannelRecords.find(id);
  return it == mChannelRecords.end() ? nullptr : &it->second;
}

void SoundSystem::Implementation::SetChannelEventParameter(Channel& channel, const Symbol& name, float value) {
  auto it = channel.mParameters.find(name);
  // A new parameter always counts as changed, so its first value is sent even when it is 0.
  const bool changed = it == channel.mParameters.end() || !(std::fabs(it->second - value) <= 1e-6f);
  channel.mParameters[name] = value;
  if (!changed) return;
  for (const Symbol& listed : channel.mChangedParameters) {
    if (listed == name) return;
  }
  channel.mChangedParameters.push_back(name);
}

void SoundSystem::Implementation::RefreshChannelFromSource(Channel& channel, bool firstTime) {
  SoundChannelSource* source = channel.mpSource.get();
  if (!source) return;
  SoundChannelState& state = channel.mState;
  PlaybackController* controller = source->mpController.get();
  PlaybackController* clock = source->mpTimeController ? source->mpTimeController.get() : controller;
  if (controller) {
    if (!firstTime && !IsControllerPlaying(controller)) state.RequestStop();
    state.SetPaused(controller->IsPaused());
    state.SetLooping(controller->HasFlag(PlaybackController::eLooping));
    state.SetVolume(controller->mActiveContribution * controller->mEffectiveSoundVolume * source->mVolumeScale *
                    source->mPropVolume * EvaluateContributions(source->mVolumeContributions) *
                    source->mLangResVolume.Evaluate());
  } else {
    state.SetVolume(source->mVolumeScale * source->mPropVolume);
  }
  // The sound's position is its own controller's time (a chore track's
  // controller starts at the track's block; one that follows its parent's
  // time has it as its effective time); the time controller only opens and
  // closes the windows. One counter reading serves every channel of a frame.
  if (PlaybackController* position = controller ? controller : clock)
    state.SetTimeAt(position->mEffectiveTime, firstTime, firstTime ? PerformanceTimer::ReadCounter() : mFrameCounter);
  state.SetPitch(source->mPitch * source->mPropPitch);
  state.SetReverbWetLevel(source->mPropReverbWet);
  state.SetBus(source->mBus != Symbol() ? source->mBus : source->mPropBus);
  state.SetLowPassEnabled(source->mbPropLowPass);
  state.SetHighPassEnabled(source->mbPropHighPass);
  if (source->mbPropLowPass) state.SetLowPassCutoff(source->mPropLowPassCutoff);
  if (source->mbPropHighPass) state.SetHighPassCutoff(source->mPropHighPassCutoff);
  if (source->mMinDistance >= 0.0f && source->mMaxDistance >= 0.0f)
    state.SetParameterPair(source->mMinDistance, source->mMaxDistance);
  if (source->mbPlayIn3d) state.SetPosition(Vector3(source->mPosition[0], source->mPosition[1], source->mPosition[2]));
  if (source->mParameters.size() != 0) {
    for (const auto& [name, value] : source->mParameters) SetChannelEventParameter(channel, name, value);
  }
  for (SoundParameterBinding& binding : source->mParameterBindings) {
    SetChannelEventParameter(channel, binding.mName,
                             binding.mValue.Evaluate() * EvaluateContributions(binding.mContributions));
  }
}

void SoundSystem::Implementation::EndChannelWithController(int32_t id) {
  if (Channel* channel = FindChannel(id)) channel->mState.RequestStop();
}

// --- The frame's change pass ---------------------------------------------------------------------

void SoundSystem::Implementation::ApplyPendingSoundLengths() {
  if (!mbLengthsPending) return;
  for (auto& [id, channel] : mChannelRecords) {
    Source* source = channel.mpSource.get();
    if (!source || source->mKind != SoundSystem::eAudioResource_SoundData || !source->mbWaitingForLength) continue;
    if (source->mpController) {
      const Handle<SoundData> sound(source->mResource);
      SoundData* data = sound.Get();
      const float length = data ? data->GetCachedLength() : -1.0f;
      if (length < 0.0f) continue;
      source->mpController->SetLength(length);
    }
    source->mbWaitingForLength = false;
  }
  mbLengthsPending = false;
}

void SoundSystem::Implementation::CollectChangedChannels(std::vector<Channel*>& changed) {
  mFrameCounter = PerformanceTimer::ReadCounter();
  for (auto& [id, channel] : mChannelRecords) {
    RefreshChannelFromSource(channel, false);
    if (channel.mState.mChangeMask != 0 || !channel.mChangedParameters.empty()) changed.push_back(&channel);
  }
}

// The records stay in place until the failed ones are removed after posting.
void SoundSystem::Implementation::PostChannelChanges(SoundMessageBuffer& buffer, const std::vector<Channel*>& changed,
                                                     std::vector<int32_t>& failed) {
  for (Channel* channel : changed) {
    SoundChannelState& state = channel->mState;
    const int32_t id = state.mChannelId;
    if (state.mChangeMask & SoundChannelState::kStartPending) {
      const int32_t started = StartChannel(buffer, *channel);
      if (started < 0) {
        failed.push_back(id);
        continue;
      }
      if (started == 0) return;  // the buffer is full: the rest waits for the next frame
      state.mChangeMask = 0;
      channel->mChangedParameters.clear();
      continue;
    }
    if (state.mChangeMask & SoundChannelState::kStopRequested) {
      const SoundMsgStopChannel payload{id};
      if (!buffer.Post(SoundMessageKind::kStopChannel, &payload, sizeof payload)) return;
      state.mChangeMask = 0;
      channel->mChangedParameters.clear();
      continue;
    }
    if (!PostRemainingChanges(buffer, *channel)) return;
  }
}

// Posts every raised bit of a started channel in the fixed order; each bit is
// cleared once its message is in. False when the buffer filled up.
bool SoundSystem::Implementation::PostRemainingChanges(SoundMessageBuffer& buffer, Channel& channel) {
  SoundChannelState& state = channel.mState;
  const int32_t id = state.mChannelId;
  auto flag = [&](uint32_t bit, Symbol kind, bool value) {
    if (!(state.mChangeMask & bit)) return true;
    const SoundMsgChannelFlag payload{id, value};
    if (!buffer.Post(kind, &payload, sizeof payload)) return false;
    state.ClearChangeBits(bit);
    return true;
  };
  auto parameter = [&](uint32_t bit) {
    if (!(state.mChangeMask & bit)) return true;
    if (!PostChannelParameter(buffer, state, bit)) return false;
    state.ClearChangeBits(bit);
    return true;
  };
  auto effect = [&](uint32_t bit, int32_t which, bool enabled) {
    if (!(state.mChangeMask & bit)) return true;
    const SoundMsgChangeChannelEffectEnabled payload{id, which, enabled};
    if (!buffer.Post(SoundMessageKind::kChangeChannelEffectEnabled, &payload, sizeof payload)) return false;
    state.ClearChangeBits(bit);
    return true;
  };
  if (!flag(SoundChannelState::kPaused, SoundMessageKind::kPauseChannel, state.mbPaused)) return false;
  if (!flag(SoundChannelState::kLooping, SoundMessageKind::kSetChannelLooped, state.mbLooping)) return false;
  for (uint32_t bit : {SoundChannelState::kTime, SoundChannelState::kVolume, SoundChannelState::kTimeTolerance}) {
    if (!parameter(bit)) return false;
  }
  for (uint32_t bit : kRemainingParameterBits) {
    if (!parameter(bit)) return false;
  }
  if (state.mbEffect0Enabled) {
    for (uint32_t bit : {SoundChannelState::kEffect0ParameterA, SoundChannelState::kEffect0ParameterB,
                         SoundChannelState::kEffect0ParameterC}) {
      if (!parameter(bit)) return false;
    }
    state.ClearChangeBits(SoundChannelState::kEffect0OffParameter);
  } else {
    if (!parameter(SoundChannelState::kEffect0OffParameter)) return false;
    state.ClearChangeBits(SoundChannelState::kEffect0ParameterA | SoundChannelState::kEffect0ParameterB |
                          SoundChannelState::kEffect0ParameterC);
  }
  if (!parameter(SoundChannelState::kSnapshotLevel)) return false;
  if (state.mChangeMask & SoundChannelState::kBus) {
    const SoundMsgChangeChannelBus payload{id, state.mBus};
    if (!buffer.Post(SoundMessageKind::kChangeChannelBus, &payload, sizeof payload)) return false;
    state.ClearChangeBits(SoundChannelState::kBus);
  }
  if (state.mChangeMask & SoundChannelState::kSnapshot) {
    const SoundMsgChangeChannelSnapshot payload{id, nullptr, state.mSnapshotLevel};
    if (!buffer.Post(SoundMessageKind::kChangeChannelSnapshot, &payload, sizeof payload)) return false;
    state.ClearChangeBits(SoundChannelState::kSnapshot);
  }
  if (!effect(SoundChannelState::kEffect0Enabled, 0, state.mbEffect0Enabled)) return false;
  if (!effect(SoundChannelState::kLowPassEnabled, 1, state.mbLowPassEnabled)) return false;
  if (!effect(SoundChannelState::kHighPassEnabled, 2, state.mbHighPassEnabled)) return false;
  if (state.mChangeMask & SoundChannelState::kPosition) {
    const SoundMsgChangeChannel3dPostion payload{id, state.mPosition};
    if (!buffer.Post(SoundMessageKind::kChangeChannel3dPostion, &payload, sizeof payload)) return false;
    state.ClearChangeBits(SoundChannelState::kPosition);
  }
  while (!channel.mChangedParameters.empty()) {
    const Symbol name = channel.mChangedParameters.front();
    auto value = channel.mParameters.find(name);
    if (value != channel.mParameters.end()) {
      const SoundMsgChangeChannelEventParameter payload{id, name, value->second};
      if (!buffer.Post(SoundMessageKind::kChangeChannelEventParameter, &payload, sizeof payload)) return false;
    }
    channel.mChangedParameters.erase(channel.mChangedParameters.begin());
  }
  return true;
}

void SoundSystem::Implementation::RemoveFailedChannels(const std::vector<int32_t>& failed) {
  for (int32_t id : failed) mChannelRecords.erase(id);
}

// --- Play messages -----------------------------------------------------------------------------------

int32_t SoundSystem::Implementation::StartChannel(SoundMessageBuffer& buffer, Channel& channel) {
  if (channel.mState.mChangeMask & SoundChannelState::kStopRequested) return -1;
  Source* source = channel.mpSource.get();
  if (!source) return -1;
  switch (source->mKind) {
    case SoundSystem::eAudioResource_SoundData:
      return PostPlaySoundData(buffer, channel);
    case SoundSystem::eAudioResource_SoundEventData:
    case SoundSystem::eAudioResource_SoundEventSnapshotData:
      return PostPlaySoundEventData(buffer, channel);
    case SoundSystem::eAudioResource_EventName:
      if (source->mEventName.mEventGuid == Symbol()) return -1;
      return PostPlaySoundEventData(buffer, channel);
    case SoundSystem::eAudioResource_AmbienceDefinition:
      return PostPlayAmbience(buffer, channel);
    default:
      return -1;
  }
}

int32_t SoundSystem::Implementation::PostPlaySoundData(SoundMessageBuffer& buffer, Channel& channel) {
  Source& source = *channel.mpSource;
  const Handle<SoundData> sound(source.mResource);
  SoundData* data = sound.Get();
  if (!data) return -1;
  SoundMsgPlaySoundData payload;
  std::memset(static_cast<void*>(&payload), 0, sizeof payload);
  payload.mChannelId = channel.mState.mChannelId;
  payload.mName = data->GetName();
  payload.mLocation = data->GetLocation() ? data->GetLocation()->GetName() : Symbol();
  payload.mbReleaseNow = false;
  // This play's own choice wins; the shared SoundData is never changed by it.
  payload.mbStream = source.mStream >= 0 ? source.mStream != 0 : (source.mbPropStream || data->GetStream());
  payload.mState.CopyFrom(channel.mState);
  return buffer.Post(SoundMessageKind::kPlaySoundData, &payload, sizeof payload) ? 1 : 0;
}

int32_t SoundSystem::Implementation::PostPlaySoundEventData(SoundMessageBuffer& buffer, Channel& channel) {
  Source& source = *channel.mpSource;
  SoundMsgPlaySoundEventData payload;
  std::memset(static_cast<void*>(&payload), 0, sizeof payload);
  payload.mChannelId = channel.mState.mChannelId;
  payload.mState.CopyFrom(channel.mState);
  bool dialog = false;
  bool mustBeDialog = false;
  switch (source.mKind) {
    case SoundSystem::eAudioResource_SoundEventData:
      if (!source.mResource.IsLoaded()) return -1;
      payload.mEventKey = EventKeyOf(source.mResource);
      dialog = true;
      break;
    case SoundSystem::eAudioResource_SoundEventSnapshotData:
      if (!source.mResource.IsLoaded()) return -1;
      payload.mEventKey = EventKeyOf(source.mResource);
      payload.mEventKind = 1;
      break;
    default:
      payload.mEventKey = source.mEventName.mEventGuid;
      if (source.mEventNameKind == 1) {
        payload.mEventKind = 1;
      } else if (source.mEventNameKind == 2) {
        dialog = mustBeDialog = true;
      } else if (source.mEventNameKind != 0) {
        return -1;
      }
      break;
  }
  if (dialog) {
    if (source.mLanguageResourceId != 0 || source.mVoiceWave != Symbol()) {
      if (source.mDialogBank == Symbol()) return -1;
      payload.mEventKind = 2;
      const Symbol wave = source.mVoiceWave != Symbol() ? source.mVoiceWave
                                                        : SoundBankWaveMap::WaveNameOfLine(source.mLanguageResourceId);
      if (const SoundBankWaveMapEntry* entry = mDialogBanks.FindWaveInBank(source.mDialogBank, wave)) {
        payload.mBank = source.mDialogBank;
        payload.mWave = wave;
        payload.mLength = entry->fLengthSeconds;
      } else {
        Ptr<ResourceConcreteLocation> found;
        ResourceLogicalLocation::LocateConcreteLocation(wave, found);
        if (!found) return -1;
        payload.mFileName = wave;
        payload.mFileLocation = found->GetName();
      }
    } else if (mustBeDialog) {
      return -1;
    }
  }
  const uint32_t needed = kHeader + sizeof payload +
                          static_cast<uint32_t>(channel.mParameters.size()) *
                              (kHeader + sizeof(SoundMsgChangeChannelEventParameter));
  if (FreeBytes(buffer) < needed) return 0;
  if (!buffer.Post(SoundMessageKind::kPlaySoundEventData, &payload, sizeof payload)) return 0;
  for (const auto& [name, value] : channel.mParameters) {
    const SoundMsgChangeChannelEventParameter parameter{payload.mChannelId, name, value};
    (void)buffer.Post(SoundMessageKind::kChangeChannelEventParameter, &parameter, sizeof parameter);
  }
  return 1;
}

int32_t SoundSystem::Implementation::PostPlayAmbience(SoundMessageBuffer& buffer, Channel& channel) {
  Source& source = *channel.mpSource;
  if (!source.mResource.IsLoaded()) return -1;
  const Handle<SoundAmbience::AmbienceDefinition> definition(source.mResource);
  if (FreeBytes(buffer) < kHeader + sizeof(SoundMsgPlayAmbience)) return 0;
  SoundMsgPlayAmbience payload;
  std::memset(static_cast<void*>(&payload), 0, sizeof payload);
  payload.mChannelId = channel.mState.mChannelId;
  payload.mState.CopyFrom(channel.mState);
  SoundAmbience::AmbienceDefinition* copy = SoundAmbience::AmbienceDefinition::CopyToHeap(*definition.Get());
  payload.mpDefinition = copy;
  payload.mName = definition.GetObjectName();
  if (!buffer.Post(SoundMessageKind::kPlayAmbience, &payload, sizeof payload)) {
    SoundAmbience::AmbienceDefinition::FreeHeapCopy(copy);  // not handed over: still ours
    return 0;
  }
  return 1;
}
