// The audio thread's message handlers: what each kind of message from the
// main thread does to the audio thread's state (AudioThreadState.h). The
// handler lists (SoundMessageHandlers.h) name them; the context of every
// handler is the AudioThreadState. "ChangeReverb" and the temporary
// shutdown and restart are the audio thread's own (AudioThread.cpp).
//
// A handler copies what it keeps out of the payload (valid only during the
// call); a handler that looks a channel up by id does nothing when none is
// found; memory a payload hands over is taken over in every case. Queries
// answer through their reply cell.
//
// Threads: audio thread only.
#pragma once

#include <cstdint>

namespace AudioThreadHandlers {

// Frame queue.
void AdjustUserControlVolume(void* context, const uint8_t* payload);
void OverrideMuteUserControlBus(void* context, const uint8_t* payload);
void PlaySoundData(void* context, const uint8_t* payload);
void PlaySoundEventData(void* context, const uint8_t* payload);
void PlayAmbience(void* context, const uint8_t* payload);
void StopChannel(void* context, const uint8_t* payload);
void PauseChannel(void* context, const uint8_t* payload);
void SetChannelLooped(void* context, const uint8_t* payload);
void ChangeChannelEffectEnabled(void* context, const uint8_t* payload);
void ChangeChannelParameter(void* context, const uint8_t* payload);
void ChangeChannelEventParameter(void* context, const uint8_t* payload);
void ChangeBusParameter(void* context, const uint8_t* payload);
void ChangeChannel3dPostion(void* context, const uint8_t* payload);
void UpdateListener(void* context, const uint8_t* payload);
void QueueSoundEventDataForPreload(void* context, const uint8_t* payload);
void QueueSoundDataForPreload(void* context, const uint8_t* payload);
void PreloadSoundData(void* context, const uint8_t* payload);
void UnloadSoundData(void* context, const uint8_t* payload);
void LoadEventBank(void* context, const uint8_t* payload);
void UnloadEventBank(void* context, const uint8_t* payload);
void LoadDialogSoundBank(void* context, const uint8_t* payload);
void UnloadDialogSoundBank(void* context, const uint8_t* payload);
void ChangeChannelBus(void* context, const uint8_t* payload);
void ChangeChannelSnapshot(void* context, const uint8_t* payload);
void QueryAsyncSoundDataLength(void* context, const uint8_t* payload);

// Immediate queue (the bank kinds as above).
void MuteSystem(void* context, const uint8_t* payload);
void PauseSystem(void* context, const uint8_t* payload);
void ChannelTimelinePosition(void* context, const uint8_t* payload);
void SoundLength(void* context, const uint8_t* payload);
void SoundEventLength(void* context, const uint8_t* payload);
void SoundEventGuidFromDisplayName(void* context, const uint8_t* payload);

}  // namespace AudioThreadHandlers
