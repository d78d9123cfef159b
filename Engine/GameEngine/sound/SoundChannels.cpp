// The main-thread channel records: creation, the refresh from their source,
// the per-frame change pass and the play messages.
#include <cstring>
#include <new>

#include "core/MainHeap.h"
#include "handles/PropertySet.h"
#include "platform/base/FrameTimer.h"
#include "platform/base/Timer.h"
#include "scene/Agent.h"
#include "scene/Scene.h"
#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourceLogicalLocation.h"
#include "sound/SoundBusSnapshot.h"
#include "sound/SoundClock.h"
#include "sound/SoundData.h"
#include "sound/SoundEventData.h"
#include "sound/SoundKeys.h"
#include "sound/SoundMessageBuffer.h"
#include "sound/SoundMessageKinds.h"
#include "sound/SoundDataChannelUpdate.h"
#include "sound/SoundMessagePayloads.h"
#include "sound/SoundSystemImplementation.h"

using namespace SoundSystemInternal::MainThread;

namespace {

constexpr uint32_t kHeader = SoundMessageBuffer::kHeaderSize;

uint32_t FreeBytes(const SoundMessageBuffer& buffer) { return buffer.GetCapacity() - buffer.GetLength(); }

// The event key of a loaded event or snapshot resource.
template <class T>
Symbol EventKeyOf(const HandleBase& resource) {
  const T* event = static_cast<const T*>(resource.GetHandleObjectPointer());
  return event ? event->GetEventKey() : Symbol();
}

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
  if (source) {
    source->PrepareSoundDataHolder();
    for (const auto& [name, value] : source->mParameters) channel.mParameters[name] = value;
  }
  // Every kind of channel plays with its controller's looping from the
  // start: a temporary shutdown suspends a looping channel and stops others.
  channel.mState.mbLooping =
      source && source->mpController && source->mpController->HasFlag(PlaybackController::eLooping);
  if (source && source->mbReportPlayed) {
    channel.mState.mbMusicChannel = true;       // the audio thread answers "ChannelPlayed"
    mPlayReports.Await(id, source->mpController);
  }
  RefreshChannelFromSource(channel, true);
  return id;
}

SoundSystem::Implementation::Channel* SoundSystem::Implementation::FindChannel(int32_t id) {
  auto it = mChannelRecords.find(id);
  return it == mChannelRecords.end() ? nullptr : &it->second;
}

void SoundSystem::Implementation::SetChannelEventParameter(Channel& channel, const Symbol& name, float value) {
  // A new parameter always counts as changed, so its first value is sent even
  // when it is 0. Otherwise only an equal value is no change (a NaN never is):
  // unlike the channel's own settings, an event parameter has no tolerance,
  // so a curve that moves slowly still reaches the audio thread.
  const auto [it, added] = channel.mParameters.try_emplace(name, value);
  if (!added && it->second == value) return;
  it->second = value;
  for (const Symbol& listed : channel.mChangedParameters) {
    if (listed == name) return;
  }
  channel.mChangedParameters.push_back(name);
}

// The per-frame rule of a channel: volume, time tolerance, pause and stop
// from the playing controller, then what the kind of sound adds (a sound
// file's settings, an event's parameters), then the time.
void SoundSystem::Implementation::RefreshChannelFromSource(Channel& channel, bool firstTime) {
  ChannelHolder* h = channel.mpSource.get();
  SoundChannelState& state = channel.mState;
  if (!h) {
    state.RequestStop();
    return;
  }
  if (h->mbDirect) {
    state.SetVolume(h->mVolumeScale);
    state.SetBus(h->mBus);
    return;
  }
  PlaybackController* controller = h->mpController.get();
  // The holder's own fields are read: every channel is refreshed each frame,
  // and a copy of its resource reference would be made and dropped each time.
  const int32_t kind = h->mKind;
  const bool namedEvent = kind == SoundSystem::eAudioResource_EventName && h->mEventName.mEventGuid != Symbol();
  const bool loaded = kind != SoundSystem::eAudioResource_None && h->mResource.IsLoaded();
  if (!controller || kind == SoundSystem::eAudioResource_None || !(loaded || namedEvent)) {
    state.RequestStop();
    return;
  }
  Scene* scene = controller->GetScene();
  const float engineScale = FrameTimer::Get().GetTimeScale();
  const float speed = scene ? scene->mTimeScale * engineScale : engineScale;
  const bool unscaled = controller->HasFlag(PlaybackController::eTimeSyncDisabled);
  PlaybackController* root = controller;
  while (root->GetParent()) root = root->GetParent().get();
  const bool paused = root->HasFlag(PlaybackController::ePaused);
  // A chore track's controller is active with its chore's tree without being
  // started itself; one that has finished plays no more.
  const bool active = IsControllerPlaying(controller);

  const PlaybackController* timing = h->mpTimeController.get();
  const float raw = h->StartVolume() * controller->mEffectiveSoundVolume *
                    Evaluate(h->mSlots[ChannelHolder::eSlot_Volume], 1.0f, timing) *
                    Evaluate(h->mSlots[ChannelHolder::eSlot_LangResVolume], 1.0f, timing) * h->mVolumeScale;
  float volume = raw * SoundDataVolumeFactor(*h);
  // A slightly slowed game keeps its sounds a little longer before they resynchronise.
  state.RaiseTimeTolerance(speed >= 0.9f && speed < 1.0f ? 0.625f / speed : 0.5f);
  if (speed < 0.01f || volume < 0.01f) volume = 0.0f;
  state.SetVolume(volume);
  state.SetSnapshotLevel(raw);

  if (kind == SoundSystem::eAudioResource_SoundData && loaded) {
    UpdateSoundDataChannel(channel);
  } else if (((kind == SoundSystem::eAudioResource_SoundEventData ||
               kind == SoundSystem::eAudioResource_SoundEventSnapshotData) &&
              loaded) ||
             namedEvent) {
    UpdateEventChannel(channel);
  }

  const int64_t now = firstTime ? SoundClock::ReadCounter() : mFrameCounter;
  if (h->mSeekTime >= 0.0f) {
    state.SetTimeAt(h->mSeekTime, true, now);
    h->mSeekTime = -1.0f;
  } else if (!unscaled) {
    // The sound's position is its own controller's time (a chore track's
    // controller starts at the track's block; one that follows its chore's
    // time has it as its effective time); the timing controller only opens
    // and closes the windows.
    state.SetTimeAt(controller->mEffectiveTime, firstTime || paused, now);
  }
  state.SetPaused(paused);
  if (!active && !firstTime) state.RequestStop();
}

void SoundSystem::Implementation::UpdateChannelPosition(Channel& channel) {
  ChannelHolder& h = *channel.mpSource;
  if (h.mbUseExplicitPosition) {
    channel.mState.SetPosition(Vector3(h.mPosition[0], h.mPosition[1], h.mPosition[2]));
  } else if (Agent* agent = h.mpAgent.Get()) {
    channel.mState.SetPosition(agent->GetWorldTransform().mTrans);
  }
}

void SoundSystem::Implementation::UpdateEventChannel(Channel& channel) {
  UpdateChannelPosition(channel);
  ChannelHolder& h = *channel.mpSource;
  for (const ChannelParameterSlot& slot : h.mExtraSlots) {
    SetChannelEventParameter(channel, slot.mName, Evaluate(slot, 1.0f, h.mpTimeController.get()));
  }
  for (const auto& [name, value] : h.mParameters) SetChannelEventParameter(channel, name, value);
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
  mFrameCounter = SoundClock::ReadCounter();
  for (auto& [id, channel] : mChannelRecords) {
    // A channel whose stop was asked for sends nothing more but its stop, so
    // it is not refreshed: its source may name tracks of a chore that nothing
    // holds any more (the chore's instance ended), which a flush of the cache
    // can free while the record waits for the audio thread's report.
    if (!channel.mState.mbStopRequested) RefreshChannelFromSource(channel, false);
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
    // Its stop has gone out: what setters raised since (a script's pitch, a
    // driver's volume) would reach the sound's coda, so it is dropped.
    if (state.mbStopRequested) {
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
  // The snapshot weight means something only while the channel has a snapshot.
  if (state.mSnapshot == Symbol()) {
    state.ClearChangeBits(SoundChannelState::kSnapshotLevel);
  } else if (!parameter(SoundChannelState::kSnapshotLevel)) {
    return false;
  }
  if (state.mChangeMask & SoundChannelState::kBus) {
    const SoundMsgChangeChannelBus payload{id, state.mBus};
    if (!buffer.Post(SoundMessageKind::kChangeChannelBus, &payload, sizeof payload)) return false;
    state.ClearChangeBits(SoundChannelState::kBus);
  }
  if (state.mChangeMask & SoundChannelState::kSnapshot) {
    if (!PostChannelSnapshot(buffer, state, false)) return false;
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

// A channel that never started did not play: its awaited reports are answered so.
void SoundSystem::Implementation::RemoveFailedChannels(const std::vector<int32_t>& failed) {
  for (int32_t id : failed) {
    mChannelRecords.erase(id);
    mPlayReports.Answer(id, false);
  }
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
  // A voice line's sound is let go of as soon as it ends instead of staying cached.
  payload.mbReleaseNow = source.mpController && source.mpController->HasFlag(PlaybackController::eVoice);
  // This play's own choice wins; the shared SoundData is never changed by it.
  payload.mbStream = source.mStream >= 0 ? source.mStream != 0 : data->GetStream();
  payload.mState.CopyFrom(channel.mState);
  if (FreeBytes(buffer) < 2 * kHeader + sizeof payload + sizeof(SoundMsgChangeChannelSnapshot)) return 0;
  if (!buffer.Post(SoundMessageKind::kPlaySoundData, &payload, sizeof payload)) return 0;
  (void)PostChannelSnapshot(buffer, channel.mState, true);
  return 1;
}

// "ChangeChannelSnapshot" with a copy of the channel's snapshot (null when it
// is not loaded). `onlyLoaded`: nothing at all while it is not loaded. A copy
// the buffer did not take is the main thread's still, and is freed here.
bool SoundSystem::Implementation::PostChannelSnapshot(SoundMessageBuffer& buffer, const SoundChannelState& state,
                                                      bool onlyLoaded) {
  SoundBusSnapshot::Snapshot* copy = nullptr;
  if (state.mSnapshot != Symbol()) {
    Handle<SoundBusSnapshot::Snapshot> snapshot;
    snapshot.SetObject(state.mSnapshot);
    if (snapshot.IsLoaded() && snapshot.Get()) copy = new (std::nothrow) SoundBusSnapshot::Snapshot(*snapshot.Get());
  }
  if (onlyLoaded && !copy) return true;
  const SoundMsgChangeChannelSnapshot payload{state.mChannelId, copy, state.mSnapshotLevel};
  if (buffer.Post(SoundMessageKind::kChangeChannelSnapshot, &payload, sizeof payload)) return true;
  delete copy;
  return false;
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
      payload.mEventKey = EventKeyOf<SoundEventData>(source.mResource);
      dialog = true;
      break;
    case SoundSystem::eAudioResource_SoundEventSnapshotData:
      if (!source.mResource.IsLoaded()) return -1;
      payload.mEventKey = EventKeyOf<SoundEventSnapshotData>(source.mResource);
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
