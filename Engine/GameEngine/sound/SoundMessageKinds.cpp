/*
 * Keeps the catalogue of sound messages as one constant table and answers two questions from it:
 * the whole list, or the row of one kind. Each row ties a kind to its text, the queues it may
 * travel on and its payload size. The sizes come from the payload types, so they follow a change
 * to a struct.
 */
#include "sound/SoundMessageKinds.h"

#include "sound/SoundMessagePayloads.h"

namespace SoundMessageKindsDetail {

using namespace SoundMessageKind;

constexpr uint32_t F = kSoundQueueFrame;
constexpr uint32_t I = kSoundQueueImmediate;
constexpr uint32_t M = kSoundQueueToMain;

// Makes the text and the constant from one name, so a row cannot pair the text of one kind with
// the Symbol of another. SOUND_KIND(MuteSystem, I, n) gives {"MuteSystem", kMuteSystem, I, n}.
#define SOUND_KIND(name, queues, size) {#name, k##name, queues, static_cast<uint32_t>(size)}

constexpr SoundMessageKindInfo kKinds[] = {
    SOUND_KIND(AdjustUserControlVolume, F, sizeof(SoundMsgAdjustUserControlVolume)),
    SOUND_KIND(OverrideMuteUserControlBus, F, sizeof(SoundMsgOverrideMuteUserControlBus)),
    SOUND_KIND(MuteSystem, I, sizeof(SoundMsgSystemFlag)),
    SOUND_KIND(PauseSystem, I, sizeof(SoundMsgSystemFlag)),
    SOUND_KIND(PlaySoundData, F, sizeof(SoundMsgPlaySoundData)),
    SOUND_KIND(PlaySoundEventData, F, sizeof(SoundMsgPlaySoundEventData)),
    SOUND_KIND(PlayAmbience, F, sizeof(SoundMsgPlayAmbience)),
    SOUND_KIND(StopChannel, F, sizeof(SoundMsgStopChannel)),
    SOUND_KIND(PauseChannel, F, sizeof(SoundMsgChannelFlag)),
    SOUND_KIND(SetChannelLooped, F, sizeof(SoundMsgChannelFlag)),
    SOUND_KIND(ChangeChannelEffectEnabled, F, sizeof(SoundMsgChangeChannelEffectEnabled)),
    SOUND_KIND(ChangeChannelParameter, F, sizeof(SoundMsgChangeChannelParameter)),
    SOUND_KIND(ChangeChannelEventParameter, F, sizeof(SoundMsgChangeChannelEventParameter)),
    SOUND_KIND(ChangeBusParameter, F, sizeof(SoundMsgChangeBusParameter)),
    SOUND_KIND(ChangeChannel3dPostion, F, sizeof(SoundMsgChangeChannel3dPostion)),
    SOUND_KIND(ChangeChannelBus, F, sizeof(SoundMsgChangeChannelBus)),
    SOUND_KIND(ChangeChannelSnapshot, F, sizeof(SoundMsgChangeChannelSnapshot)),
    SOUND_KIND(UpdateListener, F, sizeof(SoundMsgUpdateListener)),
    SOUND_KIND(ChangeReverb, F, kSoundMsgChangeReverbSize),
    SOUND_KIND(QueueSoundEventDataForPreload, F, sizeof(SoundMsgQueueSoundEventDataForPreload)),
    SOUND_KIND(QueueSoundDataForPreload, F, sizeof(SoundMsgQueueSoundDataForPreload)),
    SOUND_KIND(PreloadSoundData, F, sizeof(SoundMsgPreloadSoundData)),
    SOUND_KIND(UnloadSoundData, F, sizeof(SoundMsgUnloadSoundData)),
    SOUND_KIND(LoadEventBank, F | I, sizeof(SoundMsgEventBank)),
    SOUND_KIND(UnloadEventBank, F | I, sizeof(SoundMsgEventBank)),
    SOUND_KIND(LoadDialogSoundBank, F | I, sizeof(SoundMsgDialogSoundBank)),
    SOUND_KIND(UnloadDialogSoundBank, F | I, sizeof(SoundMsgDialogSoundBank)),
    SOUND_KIND(QueryAsyncSoundDataLength, F, sizeof(SoundMsgQueryAsyncSoundDataLength)),
    SOUND_KIND(ChannelTimelinePosition, I, sizeof(SoundMsgChannelTimelinePosition)),
    SOUND_KIND(SoundLength, I, sizeof(SoundMsgSoundLength)),
    SOUND_KIND(SoundEventLength, I, sizeof(SoundMsgSoundEventLength)),
    SOUND_KIND(SoundEventGuidFromDisplayName, I, sizeof(SoundMsgSoundEventGuidFromDisplayName)),
    SOUND_KIND(ShutdownTemporarily, I, sizeof(SoundMsgTemporaryShutdown)),
    SOUND_KIND(RestartFromTemporaryShutdown, I, sizeof(SoundMsgTemporaryShutdown)),
    SOUND_KIND(InitComplete, M, sizeof(SoundMsgInitComplete)),
    SOUND_KIND(CreateBus, M, sizeof(SoundMsgCreateBus)),
    SOUND_KIND(ChannelStopped, M, sizeof(SoundMsgChannelStopped)),
    SOUND_KIND(ChannelPlayed, M, sizeof(SoundMsgChannelPlayed)),
    SOUND_KIND(AsyncSoundDataLengthResult, M, sizeof(SoundMsgAsyncSoundDataLengthResult)),
    SOUND_KIND(Synchronize, I | M, sizeof(SoundMsgSynchronize)),
};

#undef SOUND_KIND

}  // namespace SoundMessageKindsDetail

const SoundMessageKindInfo* GetSoundMessageKinds(int32_t* count) {
  using SoundMessageKindsDetail::kKinds;
  // The count is worked out from the array, so new rows are included without further change;
  // callers may pass null.
  if (count) *count = static_cast<int32_t>(sizeof kKinds / sizeof kKinds[0]);
  return kKinds;
}

// Searches row by row, as the table is in catalogue order and not sorted by Symbol. The pointer
// leads into the constant table and stays valid.
const SoundMessageKindInfo* FindSoundMessageKind(Symbol kind) {
  for (const SoundMessageKindInfo& info : SoundMessageKindsDetail::kKinds)
    if (info.mKind == kind) return &info;
  return nullptr;
}
