// The audio thread's message handlers (see AudioThreadHandlers.h).
#include "sound/AudioThreadHandlers.h"

#include "Sound/StudioLibrary.h"
#include "handles/Ptr.h"
#include "sound/AudioAmbienceChannel.h"
#include "sound/AudioBus.h"
#include "sound/AudioEventChannel.h"
#include "sound/AudioLowLevelChannel.h"
#include "sound/AudioThreadState.h"
#include "sound/SoundMessagePayloads.h"
#include "sound/SoundMessageRequest.h"

namespace AudioThreadHandlers {

using namespace SoundSystemInternal::AudioThread;

namespace {

// The cast from void* adjusts nothing, so `context` must have been stored as an AudioThreadState
// pointer. The Context constructor converts itself to that base before it fills the handler
// tables; storing a pointer of another type there would break every handler here.
AudioThreadState& StateOf(void* context) { return *static_cast<AudioThreadState*>(context); }

Channel* ChannelOf(void* context, int32_t id) { return StateOf(context).FindChannelById(id); }

// Gives null both for an unknown id and for a channel of another kind, so handlers for low-level
// channels skip the message in either case. The test of mKind is what makes the downcast valid.
LowLevelChannel* LowLevelOf(void* context, int32_t id) {
  Channel* channel = ChannelOf(context, id);
  return channel != nullptr && channel->mKind == Channel::kLowLevel ? static_cast<LowLevelChannel*>(channel) : nullptr;
}

// The quaternion (x, y, z, w) applied to v.
Vector3 Rotate(const float q[4], const Vector3& v) {
  // With u the vector part and w = q[3], this computes t = 2(u x v), then v + w*t + u x t, which
  // is a rotation only when q has unit length; nothing here normalises it. For example, a quarter
  // turn about y, q = (0, 0.7071, 0, 0.7071), applied to (0, 0, 1) gives t = (1.4142, 0, 0), then
  // (0, 0, 1) + (1, 0, 0) + (0, 0, -1) = (1, 0, 0).
  const Vector3 u(q[0], q[1], q[2]);
  const Vector3 t = Cross(u, v) * 2.0f;
  return v + t * q[3] + Cross(u, t);
}

}  // namespace

// --- Buses and system ------------------------------------------------------------------------------

void AdjustUserControlVolume(void* context, const uint8_t* payload) {
  const auto message = ReadSoundPayload<SoundMsgAdjustUserControlVolume>(payload);
  // A control for which no bus is selected is ignored, and its volume is not kept for later.
  if (Bus* bus = SelectUserControlBus(StateOf(context), message.mUserControl)) bus->SetUserControlVolume(message.mVolume);
}

// The override mute has a flag of its own, apart from the system mute on the master bus, so
// neither message overwrites the other's setting. ApplyMute takes no argument, so the flag has to
// be stored before it is called.
void OverrideMuteUserControlBus(void* context, const uint8_t* payload) {
  const auto message = ReadSoundPayload<SoundMsgOverrideMuteUserControlBus>(payload);
  if (Bus* bus = SelectOverrideBus(StateOf(context), message.mUserControl)) {
    bus->mbOverrideMute = message.mbMute;
    bus->ApplyMute();
  }
}

void MuteSystem(void* context, const uint8_t* payload) {
  // Without a master bus the message is dropped; the flag lives on the bus, so nothing remembers
  // it.
  if (Bus* master = StateOf(context).mpMasterBus) {
    master->mbSystemMute = ReadSoundPayload<SoundMsgSystemFlag>(payload).mbValue;
    master->ApplyMute();
  }
}

void PauseSystem(void* context, const uint8_t* payload) {
  if (Bus* master = StateOf(context).mpMasterBus) master->SetPaused(ReadSoundPayload<SoundMsgSystemFlag>(payload).mbValue);
}

void ChangeBusParameter(void* context, const uint8_t* payload) {
  AudioThreadState& state = StateOf(context);
  const auto message = ReadSoundPayload<SoundMsgChangeBusParameter>(payload);
  // Must come before the downcast below: mBuses holds LowLevelBus objects only when the low-level
  // tree was built, a choice made at thread start before the buses are created.
  if (state.mbStudioBuses) return;
  auto it = state.mBuses.find(message.mBus);
  if (it == state.mBuses.end()) return;
  auto* bus = static_cast<LowLevelBus*>(it->second.Get());
  // The numbers are part of the message format and must agree with the sender. The two filter
  // amounts are plain fields, so each needs ApplyFilters after it to take effect; an unknown
  // number changes nothing.
  switch (message.mParameter) {
    case 1: bus->SetVolume(message.mValue); break;
    case 2: SetReverbScale(*bus, message.mValue); break;
    case 3: bus->mLowPassAmount = message.mValue; bus->ApplyFilters(); break;
    case 4: bus->mHighPassAmount = message.mValue; bus->ApplyFilters(); break;
    default: break;
  }
}

// The listener's state is stored first and the channels are refreshed last. RefreshPosition takes
// no argument, so a refresh placed earlier would work from the previous listener position.
void UpdateListener(void* context, const uint8_t* payload) {
  AudioThreadState& state = StateOf(context);
  const auto message = ReadSoundPayload<SoundMsgUpdateListener>(payload);
  state.mListenerPosition = message.mPosition;
  for (int32_t i = 0; i < 4; ++i) state.mListenerOrientation[i] = message.mOrientation[i];
  state.mbUsePlayerOrigin = message.mbHasPlayerOrigin;
  state.mPlayerOrigin = message.mPlayerOrigin;
  // The listener's own axes are +z for forward and +y for up; the identity orientation (0, 0, 0,
  // 1) leaves both unchanged. The library expects these two vectors to be of unit length and
  // perpendicular, which holds as long as the orientation is a unit quaternion.
  const Vector3 forward = Rotate(message.mOrientation, Vector3(0.0f, 0.0f, 1.0f));
  const Vector3 up = Rotate(message.mOrientation, Vector3(0.0f, 1.0f, 0.0f));
  // The Studio system is null while the library is temporarily shut down. The state above is still
  // updated then, and the channels are still refreshed.
  if (state.mpStudioSystem != nullptr) {
    FMOD_3D_ATTRIBUTES attributes{};
    attributes.position = FMOD_VECTOR{message.mPosition.x, message.mPosition.y, message.mPosition.z};
    attributes.forward = FMOD_VECTOR{forward.x, forward.y, forward.z};
    attributes.up = FMOD_VECTOR{up.x, up.y, up.z};
    state.mpStudioSystem->setListenerAttributes(0, &attributes);
  }
  for (auto& [index, channel] : state.mChannels) channel->RefreshPosition();
}

// --- Playing ---------------------------------------------------------------------------------------

void PlaySoundData(void* context, const uint8_t* payload) {
  StateOf(context).PlayLowLevelRequest(ReadSoundPayload<SoundMsgPlaySoundData>(payload));
}

void PlaySoundEventData(void* context, const uint8_t* payload) {
  StateOf(context).PlayEventRequest(ReadSoundPayload<SoundMsgPlaySoundEventData>(payload));
}

void PlayAmbience(void* context, const uint8_t* payload) {
  const auto message = ReadSoundPayload<SoundMsgPlayAmbience>(payload);
  // Wraps the message's raw pointer in a counted object. The local reference is taken before the
  // request, so the wrapper outlives the whole call even if the request takes a reference and
  // drops it again.
  auto* definition = new SharedAmbienceDefinition(static_cast<SoundAmbience::AmbienceDefinition*>(message.mpDefinition));
  // The ambience takes its own count; this one goes when the handler ends.
  AudioRef<SharedAmbienceDefinition> held(definition);
  StateOf(context).PlayAmbienceRequest(message.mChannelId, message.mState, definition, message.mName);
}

// --- Channel changes --------------------------------------------------------------------------------

void StopChannel(void* context, const uint8_t* payload) {
  // An id that finds no channel is ignored, since a message can arrive after its channel has
  // ended.
  if (Channel* channel = ChannelOf(context, ReadSoundPayload<SoundMsgStopChannel>(payload).mChannelId))
    channel->RequestStop();
}

void PauseChannel(void* context, const uint8_t* payload) {
  const auto message = ReadSoundPayload<SoundMsgChannelFlag>(payload);
  if (Channel* channel = ChannelOf(context, message.mChannelId)) channel->SetPausedByRequest(message.mbValue);
}

void SetChannelLooped(void* context, const uint8_t* payload) {
  const auto message = ReadSoundPayload<SoundMsgChannelFlag>(payload);
  // Looping is offered by low-level channels alone; for a channel of another kind the message has
  // no effect.
  if (LowLevelChannel* channel = LowLevelOf(context, message.mChannelId)) channel->SetLooped(message.mbValue);
}

void ChangeChannelEffectEnabled(void* context, const uint8_t* payload) {
  const auto message = ReadSoundPayload<SoundMsgChangeChannelEffectEnabled>(payload);
  if (LowLevelChannel* channel = LowLevelOf(context, message.mChannelId))
    channel->SetEffectEnabled(message.mEffect, message.mbEnabled);
}

// Works in two stages. Parameters 1, 2 and 4 exist on every kind of channel and return from the
// first switch; the rest need a low-level channel. On an event channel, for instance, parameter 4
// sets the tolerance, while parameter 3 falls through the first switch and ends at the kind test.
void ChangeChannelParameter(void* context, const uint8_t* payload) {
  const auto message = ReadSoundPayload<SoundMsgChangeChannelParameter>(payload);
  Channel* channel = ChannelOf(context, message.mChannelId);
  if (channel == nullptr) return;
  const float v = message.mValue;
  switch (message.mParameter) {
    case 1: channel->SetTime(v); return;
    case 2: channel->SetVolumeByRequest(v); return;
    case 4: channel->SetTolerance(v); return;
    default: break;
  }
  // Keeps the downcast valid; a new parameter meant for all kinds belongs in the switch above this
  // test.
  if (channel->mKind != Channel::kLowLevel) return;
  auto* low = static_cast<LowLevelChannel*>(channel);
  switch (message.mParameter) {
    case 3: low->SetPitch(v); break;
    case 5: low->SetPan(v); break;
    case 6: low->SetSurroundDirection(v); break;
    case 7: low->SetSurroundExtent(v); break;
    case 8: low->SetLfeSend(v); break;
    case 9: low->SetReverbWet(v); break;
    case 10: low->Set3DMinDistance(v); break;
    case 11: low->Set3DMaxDistance(v); break;
    case 12: low->SetLowPassCutoff(v); break;
    case 13: low->SetHighPassCutoff(v); break;
    case 14: low->SetSnapshotWeight(v); break;
    default: break;
  }
}

void ChangeChannelEventParameter(void* context, const uint8_t* payload) {
  const auto message = ReadSoundPayload<SoundMsgChangeChannelEventParameter>(payload);
  // No kind test is needed, as the call goes through the base Channel; the same holds for the
  // position below.
  if (Channel* channel = ChannelOf(context, message.mChannelId)) channel->SetParameter(message.mParameter, message.mValue);
}

void ChangeChannel3dPostion(void* context, const uint8_t* payload) {
  const auto message = ReadSoundPayload<SoundMsgChangeChannel3dPostion>(payload);
  if (Channel* channel = ChannelOf(context, message.mChannelId)) channel->SetPosition(message.mPosition);
}

void ChangeChannelBus(void* context, const uint8_t* payload) {
  const auto message = ReadSoundPayload<SoundMsgChangeChannelBus>(payload);
  if (LowLevelChannel* channel = LowLevelOf(context, message.mChannelId)) channel->SetBus(message.mBus);
}

void ChangeChannelSnapshot(void* context, const uint8_t* payload) {
  const auto message = ReadSoundPayload<SoundMsgChangeChannelSnapshot>(payload);
  // Taken over in every case: freed here when no channel takes it.
  const Ptr<SoundBusSnapshot::Snapshot> snapshot(static_cast<SoundBusSnapshot::Snapshot*>(message.mpSnapshot));
  // Snapshot and weight are set in one call; parameter 14 of ChangeChannelParameter changes the
  // weight alone.
  if (LowLevelChannel* channel = LowLevelOf(context, message.mChannelId)) channel->SetSnapshot(snapshot, message.mWeight);
}

// --- Loader and banks -------------------------------------------------------------------------------

void QueueSoundEventDataForPreload(void* context, const uint8_t* payload) {
  const auto message = ReadSoundPayload<SoundMsgQueueSoundEventDataForPreload>(payload);
  StateOf(context).mLoader.QueueEventPreload(message.mEvent, message.mDelay);
}

void QueueSoundDataForPreload(void* context, const uint8_t* payload) {
  const auto message = ReadSoundPayload<SoundMsgQueueSoundDataForPreload>(payload);
  StateOf(context).mLoader.QueueSoundPreload(message.mName, message.mLocation, message.mDelay);
}

void PreloadSoundData(void* context, const uint8_t* payload) {
  const auto message = ReadSoundPayload<SoundMsgPreloadSoundData>(payload);
  StateOf(context).mLoader.Request({message.mName, message.mLocation, 0}, message.mLoadKind, false);
}

void UnloadSoundData(void* context, const uint8_t* payload) {
  const auto message = ReadSoundPayload<SoundMsgUnloadSoundData>(payload);
  // Name, location and the zero third field form the same key as in PreloadSoundData, so both
  // messages must carry the same pair to mean the same sound.
  StateOf(context).mLoader.Release({message.mName, message.mLocation, 0}, false);
}

void LoadEventBank(void* context, const uint8_t* payload) {
  const auto message = ReadSoundPayload<SoundMsgEventBank>(payload);
  // Registers the owner as a user of the bank. The bank update itself is left to the thread's
  // tick, which runs it after the immediate queue and before the frame queue.
  StateOf(context).mLoader.AddBankUser({message.mBank, message.mLocation, 0}, message.mOwner);
}

void UnloadEventBank(void* context, const uint8_t* payload) {
  const auto message = ReadSoundPayload<SoundMsgEventBank>(payload);
  SoundDataLoader& loader = StateOf(context).mLoader;
  // The zero fields widen the removal, and the bank is tested first. No bank removes the owner
  // from every bank, even if a location is given; a bank without a location removes it from the
  // banks of that name; both together name a single bank.
  if (message.mBank.GetCRC() == 0)
    loader.RemoveBankUserEverywhere(message.mOwner);
  else if (message.mLocation.GetCRC() == 0)
    loader.RemoveBankUserByName(message.mBank, message.mOwner);
  else
    loader.RemoveBankUser({message.mBank, message.mLocation, 0}, message.mOwner);
}

// The bank loads at once, not with the iteration's bank update: the voice
// that registers it may start its first line in the same frame (an agent
// that speaks as it appears), and that line's channel looks its sound up in
// the loaded banks as it is made.
void LoadDialogSoundBank(void* context, const uint8_t* payload) {
  const auto message = ReadSoundPayload<SoundMsgDialogSoundBank>(payload);
  SoundDataLoader& loader = StateOf(context).mLoader;
  // The load has to be recorded before the update: UpdateBanks takes no key and works from what
  // the loader already holds.
  loader.AddDialogBankLoad({message.mBank, message.mLocation, 0});
  loader.UpdateBanks();
}

void UnloadDialogSoundBank(void* context, const uint8_t* payload) {
  const auto message = ReadSoundPayload<SoundMsgDialogSoundBank>(payload);
  StateOf(context).mLoader.RemoveDialogBankLoad({message.mBank, message.mLocation, 0});
}

// --- Queries -----------------------------------------------------------------------------------------

namespace {

// Answers at once if it can; otherwise the query is stored and PollLengthQueries, run in the tick
// after the queues, takes it up. A stored query keeps the raw reply pointer, so the cell must stay
// alive until it is answered. A null reply marks the query as asynchronous.
void QueryLength(AudioThreadState& state, Symbol name, Symbol location, bool stream, SoundQueryCell* reply) {
  AudioThreadState::SoundLengthQuery query;
  query.mKey = {name, location, 0};
  query.mpReply = reply;
  query.mbAsync = reply == nullptr;
  query.mbStream = stream;
  if (!state.AnswerLengthQueryNow(query)) state.AddLengthQuery(query);
}

}  // namespace

void QueryAsyncSoundDataLength(void* context, const uint8_t* payload) {
  const auto message = ReadSoundPayload<SoundMsgQueryAsyncSoundDataLength>(payload);
  QueryLength(StateOf(context), message.mName, message.mLocation, message.mbStream, nullptr);
}

void SoundLength(void* context, const uint8_t* payload) {
  const auto message = ReadSoundPayload<SoundMsgSoundLength>(payload);
  // A null reply must not reach QueryLength, which would take it for an asynchronous query.
  if (message.mpReply == nullptr) return;
  QueryLength(StateOf(context), message.mName, message.mLocation, message.mbStream, message.mpReply);
}

void ChannelTimelinePosition(void* context, const uint8_t* payload) {
  const auto message = ReadSoundPayload<SoundMsgChannelTimelinePosition>(payload);
  Channel* channel = ChannelOf(context, message.mChannelId);
  // A missing channel is answered with 0 instead of being skipped, because the asker may be
  // waiting on the cell. A result of 0 can therefore also mean that the channel is gone.
  if (message.mpReply != nullptr) message.mpReply->AnswerFloat(channel != nullptr ? channel->GetPosition() : 0.0f);
}

void SoundEventLength(void* context, const uint8_t* payload) {
  AudioThreadState& state = StateOf(context);
  const auto message = ReadSoundPayload<SoundMsgSoundEventLength>(payload);
  float seconds = 0.0f;
  const FMOD_GUID* guid = state.LookupEventGuid(message.mEvent);
  FMOD::Studio::EventDescription* description = nullptr;
  int32_t ms = 0;
  // Each test guards the next, so the description is used only after the library has supplied a
  // valid one. If any step fails, the length stays 0 and is still sent. Milliseconds become
  // seconds: 2500 gives 2.5.
  if (guid != nullptr && state.mpStudioSystem != nullptr &&
      state.mpStudioSystem->getEventByID(guid, &description) == FMOD_OK && description != nullptr &&
      description->isValid() && description->getLength(&ms) == FMOD_OK)
    seconds = float(ms) * 0.001f;
  if (message.mpReply != nullptr) message.mpReply->AnswerFloat(seconds);
}

void SoundEventGuidFromDisplayName(void* context, const uint8_t* payload) {
  const auto message = ReadSoundPayload<SoundMsgSoundEventGuidFromDisplayName>(payload);
  // The lookup's result is passed on unexamined, so an unknown name gets an answer too.
  if (message.mpReply != nullptr) message.mpReply->AnswerSymbol(StateOf(context).LookupDisplayName(message.mDisplayName));
}

}  // namespace AudioThreadHandlers
