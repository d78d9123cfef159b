// SoundMessagePayloads: the payload of each message kind as a plain struct.
//
// A poster fills the struct and posts its bytes (sizeof); a handler copies
// the bytes out of the queue's buffer into the struct (the payload may start
// at any address) and reads the fields. Pointer-free payloads keep the
// layouts and sizes the other side was written for, pinned by the
// static_asserts below. Payloads that carry an address (a reply cell, a
// rendezvous gate, a heap copy handed over) hold a full pointer-sized field,
// so their sizes are this build's own; they are never written to a file.
// Padding carries nothing and is never read.
//
// Threads: plain values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/Symbol.h"
#include "core/Vector.h"
#include "sound/SoundChannelState.h"

class SoundQueryCell;
class SoundSyncGate;

// Copies a payload out of a queue buffer.
template <class Payload>
Payload ReadSoundPayload(const uint8_t* payload) {
  Payload value;
  std::memcpy(static_cast<void*>(&value), payload, sizeof value);
  return value;
}

// ---- Main thread to audio thread, frame queue ----------------------------

struct SoundMsgAdjustUserControlVolume {
  int32_t mUserControl;   // 0 master, 1 music, 2 voice, 3 ambient, 4 sfx
  float mVolume;          // linear
};
struct SoundMsgOverrideMuteUserControlBus {
  int32_t mUserControl;   // always 2, voice
  bool mbMute;
};
struct SoundMsgPlaySoundData {
  int32_t mChannelId;
  uint8_t mPadding0[4];
  Symbol mName;           // the SoundData
  Symbol mLocation;       // the concrete location that holds it
  bool mbReleaseNow;
  bool mbStream;
  uint8_t mPadding1[6];
  alignas(8) SoundChannelState mState;  // packed, but holds Symbols: kept 8-aligned
};
struct SoundMsgPlaySoundEventData {
  int32_t mChannelId;
  Symbol mEventKey;       // the event's GUID key
  alignas(8) SoundChannelState mState;
  uint8_t mPadding0[4];
  int32_t mEventKind;     // 0 sound event, 1 snapshot, 2 dialog line
  Symbol mFileName;       // a dialog line from a loose file, else empty
  Symbol mFileLocation;   // the location that holds that file, else empty
  Symbol mBank;           // dialog bank when the line is in a bank wave map, else empty
  Symbol mWave;           // the wave in that bank, else empty
  float mLength;          // seconds from the wave map entry, 0 for a loose file
};
struct SoundMsgPlayAmbience {
  int32_t mChannelId;
  uint8_t mPadding0[4];
  alignas(8) SoundChannelState mState;
  void* mpDefinition;     // SoundAmbience::AmbienceDefinition::CopyToHeap of the definition, or null; the receiver frees it
  Symbol mName;           // the ambience definition resource
};
struct SoundMsgStopChannel {
  int32_t mChannelId;
};
struct SoundMsgChannelFlag {  // "PauseChannel", "SetChannelLooped"
  int32_t mChannelId;
  bool mbValue;
};
struct SoundMsgChangeChannelEffectEnabled {
  int32_t mChannelId;
  int32_t mEffect;        // 0 pan, 1 low-pass, 2 high-pass
  bool mbEnabled;
};
struct SoundMsgChangeChannelParameter {
  int32_t mChannelId;
  int32_t mParameter;     // SoundChannelState::ParameterIdForBit
  float mValue;
};
struct SoundMsgChangeChannelEventParameter {
  int32_t mChannelId;
  Symbol mParameter;
  float mValue;
};
struct SoundMsgChangeBusParameter {
  Symbol mBus;
  int32_t mParameter;     // 1 volume, 2 reverb wet level, 3 low-pass, 4 high-pass
  float mValue;
};
struct SoundMsgChangeChannel3dPostion {
  int32_t mChannelId;
  Vector3 mPosition;
};
struct SoundMsgChangeChannelBus {
  int32_t mChannelId;
  Symbol mBus;
};
struct SoundMsgChangeChannelSnapshot {
  int32_t mChannelId;
  void* mpSnapshot;       // a new SoundBusSnapshot::Snapshot (count 0) copied from the snapshot, or null; handed over
  float mWeight;
};
struct SoundMsgUpdateListener {
  Vector3 mPosition;
  float mOrientation[4];  // quaternion x, y, z, w
  bool mbHasPlayerOrigin;
  Vector3 mPlayerOrigin;
};
inline constexpr uint32_t kSoundMsgChangeReverbSize = 56;  // one reverb definition, pointer-free
struct SoundMsgQueueSoundEventDataForPreload {
  Symbol mEvent;
  float mDelay;
};
struct SoundMsgQueueSoundDataForPreload {
  Symbol mName;
  Symbol mLocation;
  float mDelay;
};
struct SoundMsgPreloadSoundData {
  Symbol mName;
  Symbol mLocation;
  int32_t mLoadKind;
};
struct SoundMsgUnloadSoundData {
  Symbol mName;
  Symbol mLocation;
};
struct SoundMsgEventBank {  // "LoadEventBank", "UnloadEventBank"
  Symbol mBank;           // empty in an unload: every bank of the owner
  Symbol mLocation;       // empty when not found
  Symbol mOwner;
};
struct SoundMsgDialogSoundBank {  // "LoadDialogSoundBank", "UnloadDialogSoundBank"
  Symbol mBank;
  Symbol mLocation;
};
struct SoundMsgQueryAsyncSoundDataLength {
  Symbol mName;
  Symbol mLocation;
  bool mbStream;
};

// ---- Main thread to audio thread, immediate queue ------------------------

struct SoundMsgSystemFlag {  // "MuteSystem", "PauseSystem"
  bool mbValue;
};
struct SoundMsgChannelTimelinePosition {
  SoundQueryCell* mpReply;  // answered with a float, seconds
  int32_t mChannelId;
};
struct SoundMsgSoundLength {
  SoundQueryCell* mpReply;  // answered with a float, seconds
  Symbol mName;
  Symbol mLocation;
  bool mbStream;
};
struct SoundMsgSoundEventLength {
  SoundQueryCell* mpReply;  // answered with a float, seconds
  Symbol mEvent;
};
struct SoundMsgSoundEventGuidFromDisplayName {
  SoundQueryCell* mpReply;  // answered with a Symbol
  Symbol mDisplayName;
};
struct SoundMsgTemporaryShutdown {  // "ShutdownTemporarily", "RestartFromTemporaryShutdown"
  SoundQueryCell* mpReply;  // answered with a bool
};
struct SoundMsgSynchronize {  // both ways
  SoundQueryCell* mpReply;  // answered with true
  SoundSyncGate* mpGate;    // passed once the sender opens it; the receiver drops its reference
};

// ---- Audio thread to main thread -----------------------------------------

struct SoundMsgInitComplete {
  bool mbFailed;
  bool mbBusesFromDescription;
  bool mbEventSystem;
};
struct SoundMsgCreateBus {
  char mName[32];
  Symbol mKey;
  int32_t mKind;
  bool mbHasLowPass;
  bool mbHasHighPass;
};
struct SoundMsgChannelStopped {
  int32_t mChannelId;
  bool mbReport;
};
struct SoundMsgChannelPlayed {
  int32_t mChannelId;
  bool mbPlayed;
};
struct SoundMsgAsyncSoundDataLengthResult {
  Symbol mName;
  float mLength;          // seconds
};

// The layouts the other side reads, pinned.
static_assert(sizeof(SoundMsgAdjustUserControlVolume) == 8 && sizeof(SoundMsgOverrideMuteUserControlBus) == 8);
static_assert(sizeof(SoundMsgPlaySoundData) == 152 && offsetof(SoundMsgPlaySoundData, mName) == 8 &&
              offsetof(SoundMsgPlaySoundData, mbReleaseNow) == 24 && offsetof(SoundMsgPlaySoundData, mState) == 32);
static_assert(sizeof(SoundMsgPlaySoundEventData) == 184 && offsetof(SoundMsgPlaySoundEventData, mEventKey) == 8 &&
              offsetof(SoundMsgPlaySoundEventData, mState) == 16 &&
              offsetof(SoundMsgPlaySoundEventData, mEventKind) == 136 &&
              offsetof(SoundMsgPlaySoundEventData, mFileName) == 144 &&
              offsetof(SoundMsgPlaySoundEventData, mWave) == 168 && offsetof(SoundMsgPlaySoundEventData, mLength) == 176);
static_assert(sizeof(SoundMsgStopChannel) == 4 && sizeof(SoundMsgChannelFlag) == 8);
static_assert(sizeof(SoundMsgChangeChannelEffectEnabled) == 12 && sizeof(SoundMsgChangeChannelParameter) == 12);
static_assert(sizeof(SoundMsgChangeChannelEventParameter) == 24 &&
              offsetof(SoundMsgChangeChannelEventParameter, mParameter) == 8 &&
              offsetof(SoundMsgChangeChannelEventParameter, mValue) == 16);
static_assert(sizeof(SoundMsgChangeBusParameter) == 16 && sizeof(SoundMsgChangeChannel3dPostion) == 16 &&
              sizeof(SoundMsgChangeChannelBus) == 16 && offsetof(SoundMsgChangeChannelBus, mBus) == 8);
static_assert(sizeof(SoundMsgUpdateListener) == 44 && offsetof(SoundMsgUpdateListener, mbHasPlayerOrigin) == 28 &&
              offsetof(SoundMsgUpdateListener, mPlayerOrigin) == 32);
static_assert(sizeof(SoundMsgQueueSoundEventDataForPreload) == 16 && sizeof(SoundMsgQueueSoundDataForPreload) == 24 &&
              sizeof(SoundMsgPreloadSoundData) == 24 && sizeof(SoundMsgUnloadSoundData) == 16);
static_assert(sizeof(SoundMsgEventBank) == 24 && sizeof(SoundMsgDialogSoundBank) == 16 &&
              sizeof(SoundMsgQueryAsyncSoundDataLength) == 24 && sizeof(SoundMsgSystemFlag) == 1);
static_assert(sizeof(SoundMsgInitComplete) == 3 && sizeof(SoundMsgCreateBus) == 48 &&
              sizeof(SoundMsgChannelStopped) == 8 && sizeof(SoundMsgChannelPlayed) == 8 &&
              sizeof(SoundMsgAsyncSoundDataLengthResult) == 16);
// Pointer-bearing payloads: this build's own layouts, the pointer first or
// naturally aligned, so no field overlaps another.
static_assert(offsetof(SoundMsgPlayAmbience, mState) == 8 && offsetof(SoundMsgPlayAmbience, mpDefinition) == 128 &&
              offsetof(SoundMsgPlayAmbience, mName) == 136);
// The channel record is packed to 4 bytes, so its Symbols are 8-aligned only
// where its holder keeps it so.
static_assert(offsetof(SoundMsgPlaySoundData, mState) % 8 == 0 && offsetof(SoundMsgPlaySoundEventData, mState) % 8 == 0 &&
              offsetof(SoundMsgPlayAmbience, mState) % 8 == 0 && alignof(SoundMsgPlaySoundData) == 8 &&
              alignof(SoundMsgPlaySoundEventData) == 8 && alignof(SoundMsgPlayAmbience) == 8);
static_assert(offsetof(SoundMsgChannelTimelinePosition, mChannelId) == sizeof(void*));
static_assert(offsetof(SoundMsgSynchronize, mpGate) == sizeof(void*));
