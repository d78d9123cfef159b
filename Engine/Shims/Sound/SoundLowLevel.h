// SoundLowLevel: the inside of the low-level objects (system, sounds,
// channels, groups, DSPs) for the library's own sources: their records, the
// call prologue every public method runs, the virtual clock's step, the
// open jobs and the bridge to the mixer. Studio sources may read these
// records to drive channels and groups they made.
//
// Every record is made through the installed memory hooks (NewObject) and
// lives under the library's lock (SoundCore::Mutex).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "Sound/SoundCore.h"
#include "Sound/SoundLibrary.h"

namespace SoundShim {
class PcmSource;
}

namespace SoundLow {

struct SystemImpl;
struct GroupImpl;
struct DspImpl;

// ---- Records -------------------------------------------------------------------

struct SoundImpl {
  uintptr_t mHandle = 0;
  SystemImpl* mSystem = nullptr;
  std::string mName;                     // the name given to createSound ("" for memory)
  FMOD_MODE mMode = 0;
  FMOD_OPENSTATE mOpenState = FMOD_OPENSTATE_LOADING;
  FMOD_RESULT mOpenResult = FMOD_OK;     // why the open failed, in the error state
  FMOD_SOUND_TYPE mType = FMOD_SOUND_TYPE_UNKNOWN;
  FMOD_SOUND_FORMAT mFormat = FMOD_SOUND_FORMAT_NONE;
  int32_t mChannels = 0;
  int32_t mBits = 0;
  int32_t mRate = 0;
  uint32_t mFrames = 0;                  // length in frames
  uint32_t mLoopStart = 0;               // frames, inclusive
  uint32_t mLoopEnd = 0;                 // frames, inclusive
  std::vector<uint32_t> mSyncPoints;     // frames, ascending
  std::vector<uintptr_t> mSubSounds;     // handles of the sub-sounds, in order
  uintptr_t mParent = 0;                 // the container a sub-sound belongs to
  void* mUserData = nullptr;
  FMOD_SOUND_NONBLOCK_CALLBACK mNonBlockCallback = nullptr;
  void* mDataBlock = nullptr;            // the bytes this sound holds through the memory hooks
  std::shared_ptr<SoundShim::PcmSource> mSource;  // what the mixer plays (null: nothing audible)
  bool mPlayable = false;                // has frames to play (not open-only, not a bare container)
};

struct ControlImpl {
  uintptr_t mHandle = 0;
  SoundCore::ObjectKind mKind = SoundCore::ObjectKind::kNone;
  SystemImpl* mSystem = nullptr;
  float mVolume = 1.0f;
  bool mMute = false;
  bool mPaused = false;
  float mPitch = 1.0f;
  float mPan = 0.0f;
  FMOD_MODE mMode = FMOD_LOOP_OFF | FMOD_2D;
  FMOD_VECTOR m3DPosition{0.0f, 0.0f, 0.0f};
  FMOD_VECTOR m3DVelocity{0.0f, 0.0f, 0.0f};
  float mMinDistance = 1.0f;
  float mMaxDistance = 10000.0f;
  float mReverbWet = 1.0f;
  std::vector<DspImpl*> mDsps;           // the chain, head first; the fader is not in it
  DspImpl* mFader = nullptr;             // made on first use (getDSP, getNumDSPs)
  FMOD_CHANNELCONTROL_CALLBACK mCallback = nullptr;
  void* mUserData = nullptr;
};

struct ChannelImpl : ControlImpl {
  SoundImpl* mSound = nullptr;
  GroupImpl* mGroup = nullptr;
  int32_t mIndex = -1;                   // voice index (System::getChannel)
  double mPosition = 0.0;                // play position in frames, fractional
  int32_t mLoopCount = -1;
  uint64_t mStartOrder = 0;              // for voice stealing: the oldest goes first
  uint32_t mVoice = 0;                   // the mixer's voice (0: none)
  bool mSeekPending = false;             // the mixer must be moved to mPosition
};

struct GroupImpl : ControlImpl {
  std::string mName;
  GroupImpl* mParent = nullptr;
  std::vector<GroupImpl*> mChildren;
  std::vector<ChannelImpl*> mChannels;
  uint32_t mBus = 0;                     // the mixer's bus (0: none)
  bool mIsMaster = false;
};

struct DspImpl {
  uintptr_t mHandle = 0;
  SystemImpl* mSystem = nullptr;
  FMOD_DSP_TYPE mType = FMOD_DSP_TYPE_UNKNOWN;
  ControlImpl* mOwner = nullptr;         // the channel or group whose chain holds it
  bool mIsFader = false;
  bool mBypass = false;
  float mFloats[8] = {};
  int32_t mInts[8] = {};
  FMOD_CHANNELMASK mChannelMask = 0;
  int32_t mNumChannels = 0;
  FMOD_SPEAKERMODE mSpeakerMode = FMOD_SPEAKERMODE_DEFAULT;
};

struct MixBridge;

// What an open found in one sound's bytes.
struct ParsedSound {
  FMOD_RESULT mResult = FMOD_OK;
  FMOD_SOUND_TYPE mType = FMOD_SOUND_TYPE_UNKNOWN;
  FMOD_SOUND_FORMAT mFormat = FMOD_SOUND_FORMAT_NONE;
  int32_t mChannels = 0;
  int32_t mBits = 0;
  int32_t mRate = 0;
  uint32_t mFrames = 0;
  uint32_t mLoopStart = 0;
  uint32_t mLoopEnd = 0;
  std::vector<uint32_t> mSyncPoints;
  std::shared_ptr<SoundShim::PcmSource> mSource;
  void* mBlock = nullptr;                // the bytes it holds through the memory hooks
};

// One open: what it reads, and what it found.
struct OpenJob {
  uintptr_t mSystem = 0;
  uintptr_t mSound = 0;
  std::string mName;
  void* mMemory = nullptr;               // OPENMEMORY: a copy of the bytes, through the hooks
  uint32_t mMemorySize = 0;
  uint32_t mOffset = 0;
  uint32_t mLength = 0;
  FMOD_MODE mMode = 0;
  FMOD_FILE_OPEN_CALLBACK mOpen = nullptr;
  FMOD_FILE_CLOSE_CALLBACK mClose = nullptr;
  FMOD_FILE_READ_CALLBACK mRead = nullptr;
  FMOD_FILE_SEEK_CALLBACK mSeek = nullptr;
  // Found:
  FMOD_RESULT mResult = FMOD_OK;
  ParsedSound mWhole;                    // the sound itself (a container has no frames of its own)
  std::vector<ParsedSound> mSubs;
  bool mIsContainer = false;
};

struct SystemImpl {
  uintptr_t mHandle = 0;
  bool mInitialized = false;
  int32_t mMaxChannels = 0;
  FMOD_INITFLAGS mInitFlags = 0;
  int32_t mSampleRate = 48000;
  FMOD_SPEAKERMODE mSpeakerMode = FMOD_SPEAKERMODE_STEREO;
  int32_t mRawSpeakers = 2;
  int32_t mDriver = 0;
  FMOD_FILE_OPEN_CALLBACK mFileOpen = nullptr;
  FMOD_FILE_CLOSE_CALLBACK mFileClose = nullptr;
  FMOD_FILE_READ_CALLBACK mFileRead = nullptr;
  FMOD_FILE_SEEK_CALLBACK mFileSeek = nullptr;
  FMOD_SYSTEM_CALLBACK mCallback = nullptr;
  FMOD_SYSTEM_CALLBACK_TYPE mCallbackMask = 0;
  void* mUserData = nullptr;
  GroupImpl* mMaster = nullptr;
  std::vector<ChannelImpl*> mVoices;     // by voice index; null where free
  uint64_t mNextStartOrder = 0;
  FMOD_VECTOR mListenerPosition{0.0f, 0.0f, 0.0f};
  FMOD_VECTOR mListenerVelocity{0.0f, 0.0f, 0.0f};
  FMOD_VECTOR mListenerForward{0.0f, 0.0f, 1.0f};
  FMOD_VECTOR mListenerUp{0.0f, 1.0f, 0.0f};
  FMOD_REVERB_PROPERTIES mReverb{};
  double mClock = 0.0;                   // virtual seconds
  std::chrono::steady_clock::time_point mLastUpdate{};
  bool mUpdatedOnce = false;
  std::vector<OpenJob*> mDeferredOpens;  // the deterministic mode's opens, run by update in order
  MixBridge* mBridge = nullptr;
};

// ---- Objects through the memory hooks ---------------------------------------

template <class T, class... A>
T* NewObject(const char* source, A&&... args) {
  void* block = SoundCore::Alloc(static_cast<uint32_t>(sizeof(T)), FMOD_MEMORY_NORMAL, source);
  return block != nullptr ? new (block) T(std::forward<A>(args)...) : nullptr;
}

template <class T>
void DeleteObject(T* object, const char* source) {
  if (object == nullptr) return;
  object->~T();
  SoundCore::Free(object, FMOD_MEMORY_NORMAL, source);
}

// ---- The call prologue ---------------------------------------------------------

// Takes the lock, resolves the handle and the injected result; Finish
// journals the call and answers its result.
class Call {
 public:
  Call(const void* handle, SoundCore::ObjectKind kind, const char* method);
  // For ChannelControl: a channel or a group.
  Call(const void* handle, const char* method);
  bool Ok() const { return mResult == FMOD_OK; }
  void* Object() const { return mObject; }
  SoundCore::ObjectKind Kind() const { return mKind; }
  void Fail(FMOD_RESULT result) { mResult = result; }
  FMOD_RESULT Result() const { return mResult; }
  FMOD_RESULT Finish(const std::string& arguments);

 private:
  SoundCore::Guard mGuard;
  uintptr_t mHandle;
  SoundCore::ObjectKind mKind;
  const char* mMethod;
  void* mObject = nullptr;
  FMOD_RESULT mResult = FMOD_OK;
};

// ---- Shared operations ---------------------------------------------------------------

SystemImpl* AsSystem(const FMOD::System* handle);          // null when stale
SoundImpl* AsSound(const FMOD::Sound* handle);
GroupImpl* AsGroup(const FMOD::ChannelGroup* handle);
ChannelImpl* AsChannel(const FMOD::Channel* handle);
DspImpl* AsDsp(const FMOD::DSP* handle);

FMOD::Sound* SoundHandle(const SoundImpl* sound);
FMOD::Channel* ChannelHandle(const ChannelImpl* channel);
FMOD::ChannelGroup* GroupHandle(const GroupImpl* group);
FMOD::DSP* DspHandle(const DspImpl* dsp);
FMOD::System* SystemHandle(const SystemImpl* system);

// Frees a sound and its sub-sounds, stopping every channel that plays one.
void DestroySound(SoundImpl* sound);
// Ends a channel: END callback when `fireEnd`, leaves its group and voice, frees it.
void EndChannel(ChannelImpl* channel, bool fireEnd);
// Moves a group under a new parent (null: detached).
void Reparent(GroupImpl* group, GroupImpl* parent);
// Frees a group: its children and channels move to its parent.
void DestroyGroup(GroupImpl* group);
// Takes a DSP out of its owner's chain.
void DetachDsp(DspImpl* dsp);
void DestroyDsp(DspImpl* dsp);
// Frees every object of a system and the system itself.
void DestroySystem(SystemImpl* system);

// True while the channel or any group above it is paused (or muted).
bool PausedOnPath(const ChannelImpl* channel);
bool MutedOnPath(const ChannelImpl* channel);
// Volume of the channel x every group's volume up to the master.
float VolumeOnPath(const ChannelImpl* channel);
// Linear-square roll-off of a 3D channel from the listener (1 for 2D).
float RollOff(const ChannelImpl* channel);

// Advances a system's virtual clock: positions, loops, sync points, ends.
void AdvanceSystem(SystemImpl* system, double seconds);
// What update runs besides the clock: deferred opens, system callbacks, the mixer's parameters.
void RunDeferredOpens(SystemImpl* system);
void DeliverSystemEvents(SystemImpl* system);

// Every live system (for the controls).
std::vector<SystemImpl*> Systems();
void AddSystem(SystemImpl* system);
void RemoveSystem(SystemImpl* system);

// ---- Opens (SoundLowOpen.cpp) -----------------------------------------------------------

// Starts the open of a sound: at once when blocking, else queued for the file
// thread or the next update. Answers the blocking open's result.
FMOD_RESULT StartOpen(SoundImpl* sound, const char* nameOrData, FMOD_CREATESOUNDEXINFO* exinfo);
// Waits (at most `seconds`) until the file thread has nothing pending.
bool WaitForFileThread(double seconds);
// Drops a system's queued opens (its sounds are going).
void CancelOpens(SystemImpl* system);
int32_t OpenFiles();
void StopFileThreadIfIdle();

// ---- The mixer (SoundMixBridge.cpp) ---------------------------------------------------

// Makes the mixer and the output a system's init asks for.
FMOD_RESULT BridgeOpen(SystemImpl* system);
void BridgeClose(SystemImpl* system);
// Copies every channel's and group's state into the mixer's voices and buses.
void BridgeSync(SystemImpl* system);
void BridgeRemoveVoice(SystemImpl* system, ChannelImpl* channel);
void BridgeRemoveBus(SystemImpl* system, GroupImpl* group);
// Offline: one block of the mix.
bool BridgeRender(SystemImpl* system, float* interleaved, uint32_t frames);
// Decoded sources for a sound's bytes.
std::shared_ptr<SoundShim::PcmSource> BridgeMemorySource(int32_t channels, int32_t rate, uint32_t loopStart,
                                                         uint32_t loopEnd, std::vector<float> samples,
                                                         std::vector<uint32_t> syncPoints);
// Reads an Ogg Vorbis file's header and makes its source (none when open-only).
FMOD_RESULT BridgeOpenVorbis(const uint8_t* bytes, uint32_t size, FMOD_MODE mode, struct ParsedSound& out);

}  // namespace SoundLow
