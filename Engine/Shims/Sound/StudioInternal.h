// StudioInternal: the records behind the Studio handles (StudioLibrary.h)
// for the Studio half's own sources. Every record is made through the
// installed memory hooks (SoundLow::NewObject) and lives under the library's
// lock; a record's handle is unregistered before the record is freed, so a
// handle kept by the engine goes stale rather than dangling.
//
// Ownership: a system owns its banks (in load order); a bank owns its buses
// and event descriptions and the bytes of its file; a description owns its
// instances and its opened sound; an instance owns its channel group, its
// parameters and its cues. The low-level objects (groups, channels, sounds)
// are held by handle and released through the low-level calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Sound/BankFile.h"
#include "Sound/SoundCore.h"
#include "Sound/SoundLowLevel.h"
#include "Sound/StudioLibrary.h"

// Results of the Studio half beyond the low-level set.
constexpr FMOD_RESULT FMOD_ERR_STUDIO_NOT_FOUND = static_cast<FMOD_RESULT>(70);       // no such event, bus, path, key
constexpr FMOD_RESULT FMOD_ERR_STUDIO_ALREADY_LOADED = static_cast<FMOD_RESULT>(71);  // the bank file is loaded

namespace StudioImpl {

struct SystemRec;
struct BankRec;
struct DescriptionRec;
struct InstanceRec;

struct BusRec {
  uintptr_t mHandle = 0;
  BankRec* mBank = nullptr;
  SoundBank::Guid mId;
  std::string mPath;                       // "bus:/SFX"
  BusRec* mParent = nullptr;               // null for the master bus, or when the parent is missing
  FMOD::ChannelGroup* mGroup = nullptr;
  float mFader = 1.0f;
  float mSnapshotFactor = 1.0f;            // from the playing snapshots
  bool mMute = false;
  bool mPaused = false;
  int32_t mLocks = 0;
};

struct ParameterRec {
  uintptr_t mHandle = 0;
  InstanceRec* mInstance = nullptr;
  int32_t mIndex = 0;                      // into the description's parameters
  float mValue = 0.0f;
};

struct CueRec {
  uintptr_t mHandle = 0;
  InstanceRec* mInstance = nullptr;
};

struct InstanceRec {
  uintptr_t mHandle = 0;
  DescriptionRec* mDescription = nullptr;
  FMOD::ChannelGroup* mGroup = nullptr;    // under the event's bus
  FMOD::Channel* mChannel = nullptr;       // the playing sound (may have gone stale once it ended)
  FMOD::Sound* mProgrammerSound = nullptr; // handed over by the event callback
  FMOD_STUDIO_PLAYBACK_STATE mState = FMOD_STUDIO_PLAYBACK_STOPPED;
  double mPositionMs = 0.0;
  double mFadeElapsedMs = 0.0;
  bool mSustainReleased = false;
  bool mPaused = false;
  bool mReleaseRequested = false;
  bool mDestroying = false;                // being freed: a callback's release waits
  float mVolume = 1.0f;
  FMOD_VECTOR mPosition{0.0f, 0.0f, 0.0f};
  void* mUserData = nullptr;
  FMOD_STUDIO_EVENT_CALLBACK mCallback = nullptr;
  FMOD_STUDIO_EVENT_CALLBACK_MASK mCallbackMask = 0;
  std::vector<ParameterRec*> mParameters;
  std::vector<CueRec*> mCues;
};

struct DescriptionRec {
  uintptr_t mHandle = 0;
  BankRec* mBank = nullptr;
  SoundBank::Event mData;
  FMOD::Sound* mSound = nullptr;           // the opened blob (null until needed)
  int32_t mSampleLoads = 0;                // loadSampleData minus unloadSampleData
  std::vector<InstanceRec*> mInstances;
};

struct BankRec {
  uintptr_t mHandle = 0;
  SystemRec* mSystem = nullptr;
  std::string mFileName;                   // as given to loadBankFile
  uint8_t* mBytes = nullptr;               // the whole file, through the memory hooks
  uint32_t mSize = 0;
  SoundBank::Bank mBank;
  std::vector<BusRec*> mBuses;
  std::vector<DescriptionRec*> mEvents;
};

struct SystemRec {
  uintptr_t mHandle = 0;
  FMOD::System* mLowLevel = nullptr;
  bool mInitialized = false;
  uint32_t mHeaderVersion = 0;
  double mLastClock = 0.0;                 // the low-level clock at the last update
  std::vector<BankRec*> mBanks;            // in load order
};

// ---- Handles ----------------------------------------------------------------------

template <class Rec>
Rec* As(const void* handle, SoundCore::ObjectKind kind) {
  return static_cast<Rec*>(SoundCore::Resolve(SoundCore::FromHandle(handle), kind));
}

template <class T>
T* Handle(uintptr_t handle) {
  return SoundCore::ToHandle<T>(handle);
}

SoundBank::Guid FromFmod(const FMOD_GUID& id);
FMOD_GUID ToFmod(const SoundBank::Guid& id);

// ---- Shared operations (StudioSystem.cpp, StudioBank.cpp, StudioEvent.cpp) -----------

// Reads a whole file through the low-level system's file hooks (or from disk
// when none are installed) into a block through the memory hooks.
FMOD_RESULT ReadWholeFile(FMOD::System* lowLevel, const char* name, uint8_t** bytes, uint32_t* size);

// Loads a parsed bank: its buses (groups) and descriptions.
FMOD_RESULT MakeBank(SystemRec* system, const std::string& fileName, uint8_t* bytes, uint32_t size,
                     BankRec** out);
// Unloads a bank: stops and frees its instances, frees its buses, descriptions and bytes.
void DestroyBank(BankRec* bank);

// Finds a loaded bus or description by id (the latest-loaded bank wins); null when none.
BusRec* FindBus(SystemRec* system, const SoundBank::Guid& id);
DescriptionRec* FindDescription(SystemRec* system, const SoundBank::Guid& id);
// The group an event of the bus plays into: the bus's group, else the master
// bus's, else the low-level master group.
FMOD::ChannelGroup* EventParentGroup(SystemRec* system, const DescriptionRec* description);

// Opens a description's blob (blocking, from the bank's bytes) unless it is open.
FMOD_RESULT EnsureSound(DescriptionRec* description);
// Releases a description's sound when nothing holds it.
void ReleaseSoundIfUnused(DescriptionRec* description);

// Ends an instance's playback at once (channel stopped, programmer sound handed back).
void FinishInstance(InstanceRec* instance);
// Frees an instance and its parameters and cues (stopping it first).
void DestroyInstance(InstanceRec* instance);
// Advances one instance's timeline by dt milliseconds (Studio update).
void StepInstance(InstanceRec* instance, double dtMs);
// Applies an instance's volume and fade to its group.
void ApplyInstanceVolume(InstanceRec* instance);
// Applies a bus's fader and snapshot factor to its group.
void ApplyBusVolume(BusRec* bus);

// The container reader for dialog banks: a bank's blobs are its sub-sounds.
int32_t ReadBankContainer(const void* data, uint32_t size, FMOD_SUBSOUND_RANGE* ranges, int32_t capacity);

}  // namespace StudioImpl
