// SoundMessageKinds: the names of the messages between the main thread and
// the audio thread, and the catalogue that says which queue carries each
// and how large its payload is.
//
// A kind is the Symbol of its text (CRC-64 of the lower-cased text). The
// texts are the system's own, misspellings included ("ChangeChannel3dPostion").
// The constants are computed at compile time so that the handler lists built
// from them need no start-up order.
//
// Threads: constants only; any thread.
#pragma once

#include <cstdint>

#include "core/Symbol.h"

namespace SoundMessageKind {

// The Symbol hash at compile time: CRC-64/ECMA-182 from 0, most significant
// bit first, over the text with ASCII letters lower-cased.
constexpr uint64_t HashName(const char* text) {
  uint64_t crc = 0;
  for (; *text; ++text) {
    uint8_t byte = static_cast<uint8_t>(*text);
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<uint8_t>(byte + ('a' - 'A'));
    crc ^= uint64_t(byte) << 56;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & (uint64_t(1) << 63)) ? (crc << 1) ^ 0x42F0E1EBA9EA3693ull : crc << 1;
  }
  return crc;
}
constexpr Symbol Make(const char* text) { return Symbol(HashName(text)); }

// Main thread to audio thread.
inline constexpr Symbol kAdjustUserControlVolume = Make("AdjustUserControlVolume");
inline constexpr Symbol kOverrideMuteUserControlBus = Make("OverrideMuteUserControlBus");
inline constexpr Symbol kMuteSystem = Make("MuteSystem");
inline constexpr Symbol kPauseSystem = Make("PauseSystem");
inline constexpr Symbol kPlaySoundData = Make("PlaySoundData");
inline constexpr Symbol kPlaySoundEventData = Make("PlaySoundEventData");
inline constexpr Symbol kPlayAmbience = Make("PlayAmbience");
inline constexpr Symbol kStopChannel = Make("StopChannel");
inline constexpr Symbol kPauseChannel = Make("PauseChannel");
inline constexpr Symbol kSetChannelLooped = Make("SetChannelLooped");
inline constexpr Symbol kChangeChannelEffectEnabled = Make("ChangeChannelEffectEnabled");
inline constexpr Symbol kChangeChannelParameter = Make("ChangeChannelParameter");
inline constexpr Symbol kChangeChannelEventParameter = Make("ChangeChannelEventParameter");
inline constexpr Symbol kChangeBusParameter = Make("ChangeBusParameter");
inline constexpr Symbol kChangeChannel3dPostion = Make("ChangeChannel3dPostion");
inline constexpr Symbol kChangeChannelBus = Make("ChangeChannelBus");
inline constexpr Symbol kChangeChannelSnapshot = Make("ChangeChannelSnapshot");
inline constexpr Symbol kUpdateListener = Make("UpdateListener");
inline constexpr Symbol kChangeReverb = Make("ChangeReverb");
inline constexpr Symbol kQueueSoundEventDataForPreload = Make("QueueSoundEventDataForPreload");
inline constexpr Symbol kQueueSoundDataForPreload = Make("QueueSoundDataForPreload");
inline constexpr Symbol kPreloadSoundData = Make("PreloadSoundData");
inline constexpr Symbol kUnloadSoundData = Make("UnloadSoundData");
inline constexpr Symbol kLoadEventBank = Make("LoadEventBank");
inline constexpr Symbol kUnloadEventBank = Make("UnloadEventBank");
inline constexpr Symbol kLoadDialogSoundBank = Make("LoadDialogSoundBank");
inline constexpr Symbol kUnloadDialogSoundBank = Make("UnloadDialogSoundBank");
inline constexpr Symbol kQueryAsyncSoundDataLength = Make("QueryAsyncSoundDataLength");
inline constexpr Symbol kChannelTimelinePosition = Make("ChannelTimelinePosition");
inline constexpr Symbol kSoundLength = Make("SoundLength");
inline constexpr Symbol kSoundEventLength = Make("SoundEventLength");
inline constexpr Symbol kSoundEventGuidFromDisplayName = Make("SoundEventGuidFromDisplayName");
inline constexpr Symbol kShutdownTemporarily = Make("ShutdownTemporarily");
inline constexpr Symbol kRestartFromTemporaryShutdown = Make("RestartFromTemporaryShutdown");
// Audio thread to main thread.
inline constexpr Symbol kInitComplete = Make("InitComplete");
inline constexpr Symbol kCreateBus = Make("CreateBus");
inline constexpr Symbol kChannelStopped = Make("ChannelStopped");
inline constexpr Symbol kChannelPlayed = Make("ChannelPlayed");
inline constexpr Symbol kAsyncSoundDataLengthResult = Make("AsyncSoundDataLengthResult");
// Both ways.
inline constexpr Symbol kSynchronize = Make("Synchronize");

}  // namespace SoundMessageKind

// The queues a kind travels on (a kind may be handled on two).
enum SoundMessageQueueBits : uint32_t {
  kSoundQueueFrame = 0x1,      // main to audio, once per sound frame (64 KiB buffers)
  kSoundQueueImmediate = 0x2,  // main to audio, commands and queries (1 KiB buffers)
  kSoundQueueToMain = 0x4,     // audio to main (64 KiB buffers)
};

// One row of the catalogue: the kind, its text, its queues and the size of
// its payload in this build (see SoundMessagePayloads.h).
struct SoundMessageKindInfo {
  const char* mpName;
  Symbol mKind;
  uint32_t mQueues;
  uint32_t mPayloadSize;
};

const SoundMessageKindInfo* GetSoundMessageKinds(int32_t* count);  // every kind, in the order above
const SoundMessageKindInfo* FindSoundMessageKind(Symbol kind);     // null for an unknown kind
