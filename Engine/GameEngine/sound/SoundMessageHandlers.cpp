#include "sound/SoundMessageHandlers.h"

#include "sound/SoundEventData.h"
#include "sound/SoundMessageKinds.h"
#include "sound/SoundMessagePayloads.h"
#include "sound/SoundMessageRequest.h"

namespace SoundMessageHandlersDetail {

using namespace SoundMessageKind;
using Entry = SoundMessageHandlerTable::Entry;

// Provisional: the handlers that play, change and stop channels, set the
// buses, the listener and the loader, and the main thread's replies are not
// built; until they are, their kinds are taken and dropped here. (The audio
// thread answers "ChangeReverb" and the temporary shutdown itself.)
void Ignore(void*, const uint8_t*) {}

// Provisional: with no channels to start, the handed-over ambience copy is
// freed at once (the receiver owns it).
void DropAmbience(void*, const uint8_t* payload) {
  SoundAmbience::AmbienceDefinition::FreeHeapCopy(
      static_cast<SoundAmbience::AmbienceDefinition*>(ReadSoundPayload<SoundMsgPlayAmbience>(payload).mpDefinition));
}

// Provisional: queries get the answers of "not known" (0 seconds, the empty
// Symbol, false) until the audio thread's sound state exists, so no asker
// waits out its time limit.
void AnswerChannelTimelinePosition(void*, const uint8_t* payload) {
  ReadSoundPayload<SoundMsgChannelTimelinePosition>(payload).mpReply->AnswerFloat(0.0f);
}
void AnswerSoundLength(void*, const uint8_t* payload) {
  ReadSoundPayload<SoundMsgSoundLength>(payload).mpReply->AnswerFloat(0.0f);
}
void AnswerSoundEventLength(void*, const uint8_t* payload) {
  ReadSoundPayload<SoundMsgSoundEventLength>(payload).mpReply->AnswerFloat(0.0f);
}
void AnswerGuidFromDisplayName(void*, const uint8_t* payload) {
  ReadSoundPayload<SoundMsgSoundEventGuidFromDisplayName>(payload).mpReply->AnswerSymbol(Symbol());
}
void AnswerTemporaryShutdown(void*, const uint8_t* payload) {
  ReadSoundPayload<SoundMsgTemporaryShutdown>(payload).mpReply->AnswerBool(false);
}

void Synchronize(void*, const uint8_t* payload) { CompleteSoundSynchronize(payload); }

const Entry kFrameQueue[] = {
    {kAdjustUserControlVolume, Ignore},
    {kOverrideMuteUserControlBus, Ignore},
    {kPlaySoundData, Ignore},
    {kPlaySoundEventData, Ignore},
    {kPlayAmbience, DropAmbience},
    {kStopChannel, Ignore},
    {kPauseChannel, Ignore},
    {kSetChannelLooped, Ignore},
    {kChangeChannelEffectEnabled, Ignore},
    {kChangeChannelParameter, Ignore},
    {kChangeChannelEventParameter, Ignore},
    {kChangeBusParameter, Ignore},
    {kChangeChannel3dPostion, Ignore},
    {kUpdateListener, Ignore},
    {kChangeReverb, Ignore},
    {kQueueSoundEventDataForPreload, Ignore},
    {kQueueSoundDataForPreload, Ignore},
    {kPreloadSoundData, Ignore},
    {kUnloadSoundData, Ignore},
    {kLoadEventBank, Ignore},
    {kUnloadEventBank, Ignore},
    {kLoadDialogSoundBank, Ignore},
    {kUnloadDialogSoundBank, Ignore},
    {kChangeChannelBus, Ignore},
    {kChangeChannelSnapshot, Ignore},
    {kQueryAsyncSoundDataLength, Ignore},
};

const Entry kImmediateQueue[] = {
    {kMuteSystem, Ignore},
    {kPauseSystem, Ignore},
    {kLoadEventBank, Ignore},
    {kUnloadEventBank, Ignore},
    {kLoadDialogSoundBank, Ignore},
    {kUnloadDialogSoundBank, Ignore},
    {kChannelTimelinePosition, AnswerChannelTimelinePosition},
    {kSoundLength, AnswerSoundLength},
    {kSoundEventLength, AnswerSoundEventLength},
    {kSoundEventGuidFromDisplayName, AnswerGuidFromDisplayName},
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
  if (frameTable.GetCount() != 0 || immediateTable.GetCount() != 0) return false;
  int32_t frameCount = 0, immediateCount = 0;
  const SoundMessageHandlerTable::Entry* frame = GetFrameQueueHandlers(&frameCount);
  const SoundMessageHandlerTable::Entry* immediate = GetImmediateQueueHandlers(&immediateCount);
  return frameTable.Fill(context, frame, frameCount) && immediateTable.Fill(context, immediate, immediateCount);
}

bool RegisterMainThreadHandlers(void* context, SoundMessageHandlerTable& toMainTable) {
  int32_t count = 0;
  const SoundMessageHandlerTable::Entry* list = GetToMainQueueHandlers(&count);
  return toMainTable.Fill(context, list, count);
}
