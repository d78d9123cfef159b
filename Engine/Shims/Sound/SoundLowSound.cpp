// Sounds: System::createSound and the FMOD::Sound calls.
#include "Sound/SoundLowLevel.h"

namespace FMOD {

using SoundCore::Args;
using SoundCore::ObjectKind;
using SoundLow::Call;
using SoundLow::SoundImpl;
using SoundLow::SystemImpl;

// Checks the arguments, builds a SoundImpl, registers it and only then starts the open, so the
// open works on an object that already has a handle. Once the call's own check has passed, the
// first failed test decides the result. The caller gets the registered handle, which later calls
// turn back into the object with SoundCore::Resolve.
FMOD_RESULT System::createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                                Sound** sound) {
  Call call(this, ObjectKind::kSystem, "createSound");
  auto* s = static_cast<SystemImpl*>(call.Object());
  // Cleared before any test, so each failing path below leaves the caller with null rather than an
  // old handle.
  if (sound != nullptr) *sound = nullptr;
  const bool memory = (mode & FMOD_OPENMEMORY) != 0;
  SoundImpl* made = nullptr;
  if (call.Ok()) {
    if (sound == nullptr || name_or_data == nullptr) {
      call.Fail(FMOD_ERR_INVALID_PARAM);
    } else if (exinfo != nullptr && exinfo->cbsize != static_cast<int32_t>(sizeof(FMOD_CREATESOUNDEXINFO))) {
      call.Fail(FMOD_ERR_INVALID_PARAM);
    } else if (memory && (exinfo == nullptr || exinfo->length == 0)) {
      call.Fail(FMOD_ERR_INVALID_PARAM);  // memory needs its length
    } else if ((mode & FMOD_LOOP_OFF) != 0 && (mode & FMOD_LOOP_NORMAL) != 0) {
      call.Fail(FMOD_ERR_INVALID_PARAM);
    } else {
      made = SoundLow::NewObject<SoundImpl>("Sound");
      if (made == nullptr) {
        call.Fail(FMOD_ERR_MEMORY);
      } else {
        made->mSystem = s;
        // For FMOD_OPENMEMORY the pointer leads to raw bytes of exinfo->length, not to a
        // terminated string, so building a name from it could read past the data.
        made->mName = memory ? std::string() : std::string(name_or_data);
        made->mMode = mode;
        made->mUserData = exinfo != nullptr ? exinfo->userdata : nullptr;
        made->mNonBlockCallback = exinfo != nullptr ? exinfo->nonblockcallback : nullptr;
        made->mHandle = SoundCore::Register(ObjectKind::kSound, made);
        // Kept as a number because the object may go while StartOpen runs; after it, both branches
        // look the handle up again instead of using made.
        const uintptr_t handle = made->mHandle;
        const FMOD_RESULT result = SoundLow::StartOpen(made, name_or_data, exinfo);
        if (result != FMOD_OK) {
          // A blocking open that failed gives no sound.
          if (auto* still = static_cast<SoundImpl*>(SoundCore::Resolve(handle, ObjectKind::kSound))) {
            SoundLow::DestroySound(still);
          }
          made = nullptr;
          call.Fail(result);
        } else {
          *sound = SoundCore::ToHandle<Sound>(handle);
          made = static_cast<SoundImpl*>(SoundCore::Resolve(handle, ObjectKind::kSound));
        }
      }
    }
  }
  // A null pointer cannot build a std::string and memory data is no text, so both are logged under
  // a fixed name.
  const std::string name = memory || name_or_data == nullptr ? std::string("<memory>") : std::string(name_or_data);
  return call.Finish(Args("%s, 0x%08x, offset %u, length %u, type %d -> %#llx", name.c_str(), mode,
                          exinfo != nullptr ? exinfo->fileoffset : 0u, exinfo != nullptr ? exinfo->length : 0u,
                          exinfo != nullptr ? exinfo->suggestedsoundtype : 0,
                          static_cast<unsigned long long>(sound != nullptr ? SoundCore::FromHandle(*sound) : 0)));
}

// The open state of a sound: a sub-sound answers its container's.
static FMOD_OPENSTATE StateOf(const SoundImpl* sound) {
  // mParent is a handle, with 0 for a sound that is not a sub-sound. A container that no longer
  // resolves, or one that is ready, leaves the sub-sound's own state as the answer.
  if (sound->mParent != 0) {
    if (auto* parent = static_cast<SoundImpl*>(SoundCore::Resolve(sound->mParent, ObjectKind::kSound))) {
      if (parent->mOpenState != FMOD_OPENSTATE_READY) return parent->mOpenState;
    }
  }
  return sound->mOpenState;
}

// Queries that need the open to have ended: 46 while it runs, the open's
// failure after it failed.
static void NeedOpen(Call& call, const SoundImpl* sound) {
  // On a bad handle the sound is null, so this return must come before StateOf reads it. It also
  // keeps an earlier failure from being replaced.
  if (!call.Ok()) return;
  const FMOD_OPENSTATE state = StateOf(sound);
  if (state == FMOD_OPENSTATE_LOADING) call.Fail(FMOD_ERR_NOTREADY);
  // An error state must not leave the call OK: when mOpenResult holds no failure, FMOD_ERR_FORMAT
  // is used.
  if (state == FMOD_OPENSTATE_ERROR) call.Fail(sound->mOpenResult != FMOD_OK ? sound->mOpenResult : FMOD_ERR_FORMAT);
}

// Turns a frame count into the asked unit: PCM comes back unchanged, and any other unit is
// answered in milliseconds, rounded down. The product is taken in 64 bits because 5,000,000 frames
// times 1000 no longer fits in 32; at 48000 Hz that gives 104166 ms.
static uint32_t FramesTo(const SoundImpl* sound, uint32_t frames, FMOD_TIMEUNIT unit) {
  if (unit == FMOD_TIMEUNIT_PCM) return frames;
  // A sound without a rate answers 0 instead of dividing by zero.
  if (sound->mRate <= 0) return 0;
  return static_cast<uint32_t>(static_cast<uint64_t>(frames) * 1000u / static_cast<uint32_t>(sound->mRate));
}

// Releasing a sub-sound returns FMOD_OK but frees nothing, as DestroySound on the container takes
// its sub-sounds along. After the destruction s is dangling; Finish is still usable because it
// works from the handle number.
FMOD_RESULT Sound::release() {
  Call call(this, ObjectKind::kSound, "release");
  auto* s = static_cast<SoundImpl*>(call.Object());
  // A sub-sound goes with its container.
  if (call.Ok() && s->mParent == 0) SoundLow::DestroySound(s);
  return call.Finish("");
}

FMOD_RESULT Sound::getSystemObject(System** system) {
  Call call(this, ObjectKind::kSound, "getSystemObject");
  auto* s = static_cast<SoundImpl*>(call.Object());
  if (system != nullptr) *system = call.Ok() ? SoundLow::SystemHandle(s->mSystem) : nullptr;
  return call.Finish("");
}

// Does not go through NeedOpen: a running or failed open is reported in openstate while the call
// itself returns FMOD_OK. Buffering is all or nothing, 100 when ready and 0 otherwise.
FMOD_RESULT Sound::getOpenState(FMOD_OPENSTATE* openstate, uint32_t* percentbuffered, bool* starving, bool* diskbusy) {
  Call call(this, ObjectKind::kSound, "getOpenState");
  auto* s = static_cast<SoundImpl*>(call.Object());
  const FMOD_OPENSTATE state = call.Ok() ? StateOf(s) : FMOD_OPENSTATE_ERROR;
  if (openstate != nullptr) *openstate = state;
  if (percentbuffered != nullptr) *percentbuffered = call.Ok() && state == FMOD_OPENSTATE_READY ? 100u : 0u;
  if (starving != nullptr) *starving = false;
  if (diskbusy != nullptr) *diskbusy = call.Ok() && state == FMOD_OPENSTATE_LOADING;
  return call.Finish(Args("-> %d", state));
}

FMOD_RESULT Sound::getLength(uint32_t* length, FMOD_TIMEUNIT lengthtype) {
  Call call(this, ObjectKind::kSound, "getLength");
  auto* s = static_cast<SoundImpl*>(call.Object());
  NeedOpen(call, s);
  // FramesTo would answer an unknown unit in milliseconds, so other units are refused here first.
  // For 96000 frames at 48000 Hz the answers are 2000 ms or 96000 PCM.
  if (call.Ok() && lengthtype != FMOD_TIMEUNIT_MS && lengthtype != FMOD_TIMEUNIT_PCM) call.Fail(FMOD_ERR_INVALID_PARAM);
  const uint32_t value = call.Ok() ? FramesTo(s, s->mFrames, lengthtype) : 0u;
  if (length != nullptr) *length = value;
  return call.Finish(Args("%d -> %u", lengthtype, value));
}

FMOD_RESULT Sound::getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int32_t* channels, int32_t* bits) {
  Call call(this, ObjectKind::kSound, "getFormat");
  auto* s = static_cast<SoundImpl*>(call.Object());
  NeedOpen(call, s);
  // One test covers the four outputs: after a failure each gets its neutral value, and s, which
  // may then be null, is not read.
  const bool ok = call.Ok();
  if (type != nullptr) *type = ok ? s->mType : FMOD_SOUND_TYPE_UNKNOWN;
  if (format != nullptr) *format = ok ? s->mFormat : FMOD_SOUND_FORMAT_NONE;
  if (channels != nullptr) *channels = ok ? s->mChannels : 0;
  if (bits != nullptr) *bits = ok ? s->mBits : 0;
  return call.Finish("");
}

FMOD_RESULT Sound::getDefaults(float* frequency, int32_t* priority) {
  Call call(this, ObjectKind::kSound, "getDefaults");
  auto* s = static_cast<SoundImpl*>(call.Object());
  NeedOpen(call, s);
  if (frequency != nullptr) *frequency = call.Ok() ? static_cast<float>(s->mRate) : 0.0f;
  if (priority != nullptr) *priority = call.Ok() ? 128 : 0;
  return call.Finish("");
}

// Needs no finished open, since createSound stores the mode before the open starts.
FMOD_RESULT Sound::getMode(FMOD_MODE* mode) {
  Call call(this, ObjectKind::kSound, "getMode");
  auto* s = static_cast<SoundImpl*>(call.Object());
  if (mode != nullptr) *mode = call.Ok() ? s->mMode : 0u;
  return call.Finish("");
}

FMOD_RESULT Sound::getLoopPoints(uint32_t* loopstart, FMOD_TIMEUNIT loopstarttype, uint32_t* loopend,
                                 FMOD_TIMEUNIT loopendtype) {
  Call call(this, ObjectKind::kSound, "getLoopPoints");
  auto* s = static_cast<SoundImpl*>(call.Object());
  NeedOpen(call, s);
  const bool ok = call.Ok();
  // mLoopEnd is the last frame inside the loop, so a loop over 48000 frames at 48000 Hz ends at
  // 47999 PCM, or 999 ms after rounding down.
  if (loopstart != nullptr) *loopstart = ok ? FramesTo(s, s->mLoopStart, loopstarttype) : 0u;
  if (loopend != nullptr) *loopend = ok ? FramesTo(s, s->mLoopEnd, loopendtype) : 0u;
  return call.Finish(Args("%d, %d -> %u, %u", loopstarttype, loopendtype, ok ? s->mLoopStart : 0u,
                          ok ? s->mLoopEnd : 0u));
}

FMOD_RESULT Sound::getNumSyncPoints(int32_t* numsyncpoints) {
  Call call(this, ObjectKind::kSound, "getNumSyncPoints");
  auto* s = static_cast<SoundImpl*>(call.Object());
  NeedOpen(call, s);
  const int32_t count = call.Ok() ? static_cast<int32_t>(s->mSyncPoints.size()) : 0;
  if (numsyncpoints != nullptr) *numsyncpoints = count;
  return call.Finish(Args("-> %d", count));
}

FMOD_RESULT Sound::getSyncPointOffset(int32_t index, uint32_t* offset, FMOD_TIMEUNIT offsettype) {
  Call call(this, ObjectKind::kSound, "getSyncPointOffset");
  auto* s = static_cast<SoundImpl*>(call.Object());
  NeedOpen(call, s);
  // Tested before the element is read; with an empty list each index is refused.
  if (call.Ok() && (index < 0 || index >= static_cast<int32_t>(s->mSyncPoints.size()))) {
    call.Fail(FMOD_ERR_INVALID_PARAM);
  }
  if (offset != nullptr) *offset = call.Ok() ? FramesTo(s, s->mSyncPoints[static_cast<size_t>(index)], offsettype) : 0u;
  return call.Finish(Args("%d, %d", index, offsettype));
}

FMOD_RESULT Sound::getNumSubSounds(int32_t* numsubsounds) {
  Call call(this, ObjectKind::kSound, "getNumSubSounds");
  auto* s = static_cast<SoundImpl*>(call.Object());
  NeedOpen(call, s);
  const int32_t count = call.Ok() ? static_cast<int32_t>(s->mSubSounds.size()) : 0;
  if (numsubsounds != nullptr) *numsubsounds = count;
  return call.Finish(Args("-> %d", count));
}

FMOD_RESULT Sound::getSubSound(int32_t index, Sound** subsound) {
  Call call(this, ObjectKind::kSound, "getSubSound");
  auto* s = static_cast<SoundImpl*>(call.Object());
  if (subsound != nullptr) *subsound = nullptr;
  NeedOpen(call, s);
  if (call.Ok()) {
    if (subsound == nullptr || index < 0 || index >= static_cast<int32_t>(s->mSubSounds.size())) {
      // A null output pointer is a parameter error, while an index outside the list has its own
      // code, FMOD_ERR_SUBSOUNDS.
      call.Fail(subsound == nullptr ? FMOD_ERR_INVALID_PARAM : FMOD_ERR_SUBSOUNDS);
    } else {
      *subsound = SoundCore::ToHandle<Sound>(s->mSubSounds[static_cast<size_t>(index)]);
    }
  }
  return call.Finish(Args("%d", index));
}

FMOD_RESULT Sound::setUserData(void* userdata) {
  Call call(this, ObjectKind::kSound, "setUserData");
  if (call.Ok()) static_cast<SoundImpl*>(call.Object())->mUserData = userdata;
  return call.Finish(Args("%p", userdata));
}

FMOD_RESULT Sound::getUserData(void** userdata) {
  Call call(this, ObjectKind::kSound, "getUserData");
  if (userdata != nullptr) *userdata = call.Ok() ? static_cast<SoundImpl*>(call.Object())->mUserData : nullptr;
  return call.Finish("");
}

}  // namespace FMOD
