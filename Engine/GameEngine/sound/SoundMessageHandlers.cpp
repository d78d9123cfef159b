/*
 * Holds the constant lists that pair message kinds with handler functions, one list for each sound
 * queue, and copies them into the handler tables. The Get functions hand out a list with its
 * length; the Register functions pass it to Fill, which sorts and checks it. A consumer then
 * reaches these functions through its table's Call, with the context given at registration. Most
 * audio-thread entries lead to AudioThreadHandlers, and a few are answered or dropped here.
 */
#include "sound/SoundMessageHandlers.h"

#include "sound/AudioThreadHandlers.h"
#include "sound/SoundMessageKinds.h"
#include "sound/SoundMessagePayloads.h"
#include "sound/SoundMessageRequest.h"

namespace SoundMessageHandlersDetail {

using namespace SoundMessageKind;
using Entry = SoundMessageHandlerTable::Entry;
namespace H = AudioThreadHandlers;

// The main thread's replies are handled by the main-thread sound system;
// until it registers its own, they are taken and dropped here.
void Ignore(void*, const uint8_t*) {}

// The audio thread answers "ChangeReverb" and the temporary shutdown and
// restart itself (AudioThread.cpp); these stand in for them in the lists.
void AnswerTemporaryShutdown(void*, const uint8_t* payload) {
  // This message carries a reply object, so it is answered with false instead of being dropped as
  // ChangeReverb is.
  ReadSoundPayload<SoundMsgTemporaryShutdown>(payload).mpReply->AnswerBool(false);
}

// Shared by the immediate and the to-main list, since this kind travels both ways; it needs no
// context.
void Synchronize(void*, const uint8_t* payload) { CompleteSoundSynchronize(payload); }

// The order of rows does not matter, because Fill sorts its copy. A kind listed twice makes Fill
// refuse the whole list, and for a kind left out Call returns false without calling anything.
const Entry kFrameQueue[] = {
    {kAdjustUserControlVolume, H::AdjustUserControlVolume},
    {kOverrideMuteUserControlBus, H::OverrideMuteUserControlBus},
    {kPlaySoundData, H::PlaySoundData},
    {kPlaySoundEventData, H::PlaySoundEventData},
    {kPlayAmbience, H::PlayAmbience},
    {kStopChannel, H::StopChannel},
    {kPauseChannel, H::PauseChannel},
    {kSetChannelLooped, H::SetChannelLooped},
    {kChangeChannelEffectEnabled, H::ChangeChannelEffectEnabled},
    {kChangeChannelParameter, H::ChangeChannelParameter},
    {kChangeChannelEventParameter, H::ChangeChannelEventParameter},
    {kChangeBusParameter, H::ChangeBusParameter},
    {kChangeChannel3dPostion, H::ChangeChannel3dPostion},
    {kUpdateListener, H::UpdateListener},
    {kChangeReverb, Ignore},
    {kQueueSoundEventDataForPreload, H::QueueSoundEventDataForPreload},
    {kQueueSoundDataForPreload, H::QueueSoundDataForPreload},
    {kPreloadSoundData, H::PreloadSoundData},
    {kUnloadSoundData, H::UnloadSoundData},
    {kLoadEventBank, H::LoadEventBank},
    {kUnloadEventBank, H::UnloadEventBank},
    {kLoadDialogSoundBank, H::LoadDialogSoundBank},
    {kUnloadDialogSoundBank, H::UnloadDialogSoundBank},
    {kChangeChannelBus, H::ChangeChannelBus},
    {kChangeChannelSnapshot, H::ChangeChannelSnapshot},
    {kQueryAsyncSoundDataLength, H::QueryAsyncSoundDataLength},
};

// The four bank kinds appear in the frame list as well. That is no duplicate to Fill, since each
// queue has its own table.
const Entry kImmediateQueue[] = {
    {kMuteSystem, H::MuteSystem},
    {kPauseSystem, H::PauseSystem},
    {kLoadEventBank, H::LoadEventBank},
    {kUnloadEventBank, H::UnloadEventBank},
    {kLoadDialogSoundBank, H::LoadDialogSoundBank},
    {kUnloadDialogSoundBank, H::UnloadDialogSoundBank},
    {kChannelTimelinePosition, H::ChannelTimelinePosition},
    {kSoundLength, H::SoundLength},
    {kSoundEventLength, H::SoundEventLength},
    {kSoundEventGuidFromDisplayName, H::SoundEventGuidFromDisplayName},
    {kShutdownTemporarily, AnswerTemporaryShutdown},
    {kRestartFromTemporaryShutdown, AnswerTemporaryShutdown},
    {kSynchronize, Synchronize},
};

const Entry kToMainQueue[] = {
    {kInitComplete, Ignore},
    {kCreateBus, Ignore},
    {kChannelStopped, Ignore},
    {kChannelPlayed, Ignore},
    {kAsyncSoundDataLengthResult, Ignore},
    {kSynchronize, Synchronize},
};

// N is deduced from the array, so the count follows when rows are added or removed. A null count
// is allowed.
template <size_t N>
const Entry* List(const Entry (&list)[N], int32_t* count) {
  if (count) *count = static_cast<int32_t>(N);
  return list;
}

}  // namespace SoundMessageHandlersDetail

const SoundMessageHandlerTable::Entry* GetFrameQueueHandlers(int32_t* count) {
  return SoundMessageHandlersDetail::List(SoundMessageHandlersDetail::kFrameQueue, count);
}
const SoundMessageHandlerTable::Entry* GetImmediateQueueHandlers(int32_t* count) {
  return SoundMessageHandlersDetail::List(SoundMessageHandlersDetail::kImmediateQueue, count);
}
const SoundMessageHandlerTable::Entry* GetToMainQueueHandlers(int32_t* count) {
  return SoundMessageHandlersDetail::List(SoundMessageHandlersDetail::kToMainQueue, count);
}

bool RegisterAudioThreadHandlers(void* context, SoundMessageHandlerTable& frameTable,
                                 SoundMessageHandlerTable& immediateTable) {
  // Both tables are checked before either is filled; otherwise a filled immediate table would be
  // noticed only after the frame table had been changed.
  if (frameTable.GetCount() != 0 || immediateTable.GetCount() != 0) return false;
  int32_t frameCount = 0, immediateCount = 0;
  const SoundMessageHandlerTable::Entry* frame = GetFrameQueueHandlers(&frameCount);
  const SoundMessageHandlerTable::Entry* immediate = GetImmediateQueueHandlers(&immediateCount);
  return frameTable.Fill(context, frame, frameCount) && immediateTable.Fill(context, immediate, immediateCount);
}

bool RegisterMainThreadHandlers(void* context, SoundMessageHandlerTable& toMainTable) {
  int32_t count = 0;
  const SoundMessageHandlerTable::Entry* list = GetToMainQueueHandlers(&count);
  // With a single table no check is needed first: Fill itself refuses one that already has entries
  // and leaves it as it was.
  return toMainTable.Fill(context, list, count);
}
