// Event descriptions, event instances and their timelines, parameters and cues.
#include <algorithm>
#include <cmath>

#include "Sound/StudioInternal.h"

namespace StudioImpl {

using SoundCore::ObjectKind;

// The type is used as a bit number in the mask, so type value 3 is sent only when bit 0x8 is set.
// The callback runs inside this call and may stop or free the instance, so a caller that goes on
// using the record afterwards has to check Alive first.
static void Notify(InstanceRec* instance, FMOD_STUDIO_EVENT_CALLBACK_TYPE type, void* parameters) {
  if (instance->mCallback != nullptr && (instance->mCallbackMask & (1u << static_cast<uint32_t>(type))) != 0) {
    instance->mCallback(type, Handle<FMOD::Studio::EventInstance>(instance->mHandle), parameters);
  }
}

// Sustaining and stopping count as playing too; only the stopped state does not.
static bool Playing(const InstanceRec* instance) { return instance->mState != FMOD_STUDIO_PLAYBACK_STOPPED; }

// True while the record of `handle` is still `instance` (a callback may have freed it).
static bool Alive(uintptr_t handle, const InstanceRec* instance) {
  // Only the two addresses are compared and the instance is not read, so this may be asked about a
  // record that has already been freed.
  return SoundCore::Resolve(handle, ObjectKind::kEventInstance) == instance;
}

// A negative sound index means the event has no blob of its own. That answers FMOD_OK with mSound
// still null, so callers have to test the pointer as well as the result.
FMOD_RESULT EnsureSound(DescriptionRec* d) {
  if (d->mSound != nullptr || d->mData.mSound < 0) return FMOD_OK;
  const BankRec* bank = d->mBank;
  // The index is used unchecked and has to lie inside the bank's blob list.
  const SoundBank::Blob& blob = bank->mBank.mBlobs[static_cast<size_t>(d->mData.mSound)];
  FMOD_CREATESOUNDEXINFO exinfo{};
  exinfo.cbsize = static_cast<int32_t>(sizeof(exinfo));
  // The whole bank file is handed over as the memory block, so offset and length pick out this
  // event's blob within it. The bank's bytes have to be in place when this runs.
  exinfo.fileoffset = blob.mOffset;
  exinfo.length = blob.mSize;
  exinfo.suggestedsoundtype = blob.mKind == SoundBank::BlobKind::Vorbis ? FMOD_SOUND_TYPE_OGGVORBIS : FMOD_SOUND_TYPE_WAV;
  FMOD_MODE mode = FMOD_OPENMEMORY | FMOD_CREATECOMPRESSEDSAMPLE;
  mode |= d->mData.mOneshot ? FMOD_LOOP_OFF : FMOD_LOOP_NORMAL;
  mode |= d->mData.m3D ? FMOD_3D | FMOD_3D_LINEARSQUAREROLLOFF : FMOD_2D;
  return bank->mSystem->mLowLevel->createSound(reinterpret_cast<const char*>(bank->mBytes), mode, &exinfo,
                                               &d->mSound);
}

// Two things hold the sound: an outstanding loadSampleData, or an instance that is playing it.
void ReleaseSoundIfUnused(DescriptionRec* d) {
  if (d->mSound == nullptr || d->mSampleLoads > 0) return;
  for (InstanceRec* instance : d->mInstances) {
    // An instance with a programmer sound plays that one instead of mSound, so it does not keep
    // mSound open.
    if (Playing(instance) && instance->mProgrammerSound == nullptr) return;
  }
  d->mSound->release();
  d->mSound = nullptr;
}

// The fade is worked out afresh from the elapsed time and never stored in mVolume. With a fade of
// 400 ms, 100 ms elapsed and a volume of 0.8, the group gets 0.8 * 0.75 = 0.6.
void ApplyInstanceVolume(InstanceRec* instance) {
  float fade = 1.0f;
  const uint32_t fadeMs = instance->mDescription->mData.mFadeMs;
  if (instance->mState == FMOD_STUDIO_PLAYBACK_STOPPING && fadeMs > 0) {
    // The last step can overshoot the fade length, and the lower bound of 0 keeps the volume from
    // going negative.
    fade = static_cast<float>(std::max(0.0, 1.0 - instance->mFadeElapsedMs / fadeMs));
  }
  if (instance->mGroup != nullptr) instance->mGroup->setVolume(instance->mVolume * fade);
}

void FinishInstance(InstanceRec* instance) {
  // An instance that is already stopped sends no second STOPPED callback.
  if (!Playing(instance)) return;
  if (instance->mChannel != nullptr) instance->mChannel->stop();  // a stale channel answers an error, no harm
  instance->mChannel = nullptr;
  // The state changes before any callback runs, so a stop made from inside one returns at the
  // check above instead of finishing the instance twice.
  instance->mState = FMOD_STUDIO_PLAYBACK_STOPPED;
  if (instance->mProgrammerSound != nullptr) {
    FMOD_STUDIO_PROGRAMMER_SOUND_PROPERTIES props{instance->mDescription->mData.mPath.c_str(),
                                                  instance->mProgrammerSound, -1};
    // The pointer is cleared before the callback that gives the sound back, because the sound may
    // no longer exist once that callback returns. The props keep the copy the callback needs.
    instance->mProgrammerSound = nullptr;
    Notify(instance, FMOD_STUDIO_EVENT_CALLBACK_DESTROY_PROGRAMMER_SOUND, &props);
  }
  Notify(instance, FMOD_STUDIO_EVENT_CALLBACK_STOPPED, nullptr);
}

void DestroyInstance(InstanceRec* instance) {
  // FinishInstance below can send STOPPED, and a callback may answer it with release(), which
  // leads back here. The flag makes that inner call do nothing, so the record is freed once.
  // Callers must not touch the instance after this returns.
  if (instance->mDestroying) return;
  instance->mDestroying = true;
  FinishInstance(instance);
  DescriptionRec* d = instance->mDescription;
  // The description's list has to lose the pointer before the record goes, since
  // ReleaseSoundIfUnused reads each instance in that list.
  d->mInstances.erase(std::remove(d->mInstances.begin(), d->mInstances.end(), instance), d->mInstances.end());
  // Parameters and cues point back to the instance, so their handles are withdrawn while it still
  // exists. A handle kept by the caller then fails to resolve instead of reaching a freed record.
  for (ParameterRec* p : instance->mParameters) {
    SoundCore::Unregister(p->mHandle);
    SoundLow::DeleteObject(p, "Studio::ParameterInstance");
  }
  for (CueRec* c : instance->mCues) {
    SoundCore::Unregister(c->mHandle);
    SoundLow::DeleteObject(c, "Studio::CueInstance");
  }
  if (instance->mGroup != nullptr) instance->mGroup->release();
  SoundCore::Unregister(instance->mHandle);
  SoundLow::DeleteObject(instance, "Studio::EventInstance");
}

// Starts (or restarts) playback from the timeline position.
static FMOD_RESULT StartInstance(InstanceRec* instance) {
  DescriptionRec* d = instance->mDescription;
  // The handle is copied up front because it could not be read from the record once a callback had
  // freed it.
  const uintptr_t handle = instance->mHandle;
  // Starting an instance that is still playing ends the old playback first, so its callback sees
  // STOPPED before the new STARTED.
  FinishInstance(instance);
  if (!Alive(handle, instance)) return FMOD_OK;
  instance->mFadeElapsedMs = 0.0;
  instance->mSustainReleased = false;
  // The state is set before the programmer sound is asked for, so that a stop made inside that
  // callback shows up in the Playing check after it.
  instance->mState = FMOD_STUDIO_PLAYBACK_PLAYING;
  FMOD::System* lowLevel = d->mBank->mSystem->mLowLevel;
  FMOD::Sound* sound = nullptr;
  if (d->mData.mProgrammer) {
    // The callback fills in props.sound. If it leaves it null, the event still runs on its
    // timeline, only without a channel.
    FMOD_STUDIO_PROGRAMMER_SOUND_PROPERTIES props{d->mData.mPath.c_str(), nullptr, -1};
    Notify(instance, FMOD_STUDIO_EVENT_CALLBACK_CREATE_PROGRAMMER_SOUND, &props);
    // The callback may have freed or stopped the instance.
    if (!Alive(handle, instance) || !Playing(instance)) return FMOD_OK;
    instance->mProgrammerSound = props.sound;
    sound = props.sound;
  } else if (!d->mData.mSnapshot) {
    // Snapshots skip this branch and play no sound; their state and timeline still run.
    const FMOD_RESULT r = EnsureSound(d);
    if (r != FMOD_OK) {
      // The state is put back directly and not through FinishInstance, so a start that fails here
      // sends neither STARTED nor STOPPED.
      instance->mState = FMOD_STUDIO_PLAYBACK_STOPPED;  // a sound that does not open is not played
      return r;
    }
    sound = d->mSound;
  }
  if (sound != nullptr) {
    FMOD::Channel* channel = nullptr;
    // The channel starts paused so that its mode, distances and position are in place before
    // anything is heard. If no channel can be had, the instance still counts as playing and its
    // timeline advances in silence.
    if (lowLevel->playSound(sound, instance->mGroup, true, &channel) == FMOD_OK) {
      // The loop and 3D modes are set on the channel as well, since a programmer sound was opened
      // by the callback and not with the modes EnsureSound picks.
      FMOD_MODE mode = d->mData.mOneshot ? FMOD_LOOP_OFF : FMOD_LOOP_NORMAL;
      if (d->mData.m3D) {
        mode |= FMOD_3D | FMOD_3D_LINEARSQUAREROLLOFF;
        channel->setMode(mode);
        channel->set3DMinMaxDistance(d->mData.mMinDistance, d->mData.mMaxDistance);
        channel->set3DAttributes(&instance->mPosition, nullptr);
      } else {
        channel->setMode(mode | FMOD_2D);
      }
      channel->setLoopCount(d->mData.mOneshot ? 0 : -1);
      if (instance->mPositionMs > 0.0) {
        uint32_t length = 0;
        sound->getLength(&length, FMOD_TIMEUNIT_MS);
        uint32_t at = static_cast<uint32_t>(instance->mPositionMs);
        // A looping event's timeline can be longer than its sound, so the start point is wrapped
        // into the sound: 5000 ms into a 2000 ms sound starts at 1000 ms. A one-shot's position is
        // passed on as it is.
        if (!d->mData.mOneshot && length > 0) at %= length;
        channel->setPosition(at, FMOD_TIMEUNIT_MS);
      }
      channel->setPaused(false);
      instance->mChannel = channel;
    }
  }
  // This also restores the full volume on a group that an earlier fade-out had turned down.
  ApplyInstanceVolume(instance);
  // This comes last because the callback may free the instance, and nothing below reads it.
  Notify(instance, FMOD_STUDIO_EVENT_CALLBACK_STARTED, nullptr);
  return FMOD_OK;
}

static void SoftStop(InstanceRec* instance) {
  // A second soft stop during a fade is ignored, so it cannot start the fade again from full
  // volume.
  if (instance->mState == FMOD_STUDIO_PLAYBACK_STOPPED || instance->mState == FMOD_STUDIO_PLAYBACK_STOPPING) return;
  if (instance->mDescription->mData.mFadeMs == 0) {
    FinishInstance(instance);
    return;
  }
  // This also ends a sustain hold: StepInstance skips sustaining instances, and the fade could not
  // advance in that state. The instance becomes stopped only when StepInstance has counted out the
  // fade.
  instance->mState = FMOD_STUDIO_PLAYBACK_STOPPING;
  instance->mFadeElapsedMs = 0.0;
}

// Order matters here: time advances first, then the sustain hold, the fade and the end of the
// timeline are checked, and freeing comes last. The instance may be gone on return and removed
// from its description's list, so a caller walking that list has to allow for it.
void StepInstance(InstanceRec* instance, double dtMs) {
  const SoundBank::Event& data = instance->mDescription->mData;
  const uintptr_t handle = instance->mHandle;
  // Pausing freezes the fade along with the timeline, so a paused instance that is stopping stays
  // in that state until it is resumed.
  if (Playing(instance) && !instance->mPaused && instance->mState != FMOD_STUDIO_PLAYBACK_SUSTAINING) {
    instance->mPositionMs += dtMs;
    // A negative sustain point means there is none. With the point at 1000 ms, a step of 20 ms
    // from 990 reaches 1010, is set back to 1000 and holds there until a cue is triggered or the
    // instance is stopped.
    if (data.mSustainMs >= 0 && !instance->mSustainReleased && instance->mPositionMs >= data.mSustainMs &&
        instance->mState == FMOD_STUDIO_PLAYBACK_PLAYING) {
      instance->mPositionMs = data.mSustainMs;
      instance->mState = FMOD_STUDIO_PLAYBACK_SUSTAINING;
    }
    if (instance->mState == FMOD_STUDIO_PLAYBACK_STOPPING) {
      instance->mFadeElapsedMs += dtMs;
      if (instance->mFadeElapsedMs >= data.mFadeMs) FinishInstance(instance);
      // Finishing sends callbacks that may free the instance, so it is looked up again before the
      // next read.
      if (!Alive(handle, instance)) return;
    }
    // The state is tested again because the fade may just have ended the playback.
    if (Playing(instance)) {
      // Snapshots are left out, so a one-shot snapshot does not end at its length and runs until
      // it is stopped.
      if (data.mOneshot && !data.mSnapshot && instance->mPositionMs >= data.mLengthMs) {
        instance->mPositionMs = data.mLengthMs;
        FinishInstance(instance);
        if (!Alive(handle, instance)) return;
      } else if (!data.mOneshot && data.mLengthMs > 0) {
        // Looping events carry the overshoot into the next round: with a length of 4000 ms,
        // position 4010 becomes 10. A length of 0 is kept out because fmod by zero gives NaN.
        instance->mPositionMs = std::fmod(instance->mPositionMs, static_cast<double>(data.mLengthMs));
      }
    }
    if (Playing(instance)) ApplyInstanceVolume(instance);
  }
  if (!Playing(instance)) {
    // A release() made during playback takes effect here, in the first step that finds the
    // instance stopped.
    if (instance->mReleaseRequested) DestroyInstance(instance);
    else ReleaseSoundIfUnused(instance->mDescription);
  }
}

}  // namespace StudioImpl

namespace FMOD {
namespace Studio {

using SoundCore::Args;
using SoundCore::ObjectKind;
using SoundLow::Call;
using namespace StudioImpl;

// ---- EventDescription -------------------------------------------------------------------

bool EventDescription::isValid() {
  // The this pointer is a handle and not the address of an object. It is resolved under the lock
  // and never read through, so a stale handle simply answers false.
  SoundCore::Guard guard(SoundCore::Mutex());
  return As<DescriptionRec>(this, ObjectKind::kEventDescription) != nullptr;
}

FMOD_RESULT EventDescription::getID(FMOD_GUID* id) {
  Call call(this, ObjectKind::kEventDescription, "getID");
  if (call.Ok() && id == nullptr) call.Fail(FMOD_ERR_INVALID_PARAM);
  // The output is written on failure too, with a default id, so the caller does not read an unset
  // value. The other getters follow the same pattern.
  if (id != nullptr) *id = ToFmod(call.Ok() ? static_cast<DescriptionRec*>(call.Object())->mData.mId : SoundBank::Guid{});
  return call.Finish("");
}

FMOD_RESULT EventDescription::createInstance(EventInstance** instance) {
  Call call(this, ObjectKind::kEventDescription, "createInstance");
  if (instance != nullptr) *instance = nullptr;
  if (call.Ok() && instance == nullptr) call.Fail(FMOD_ERR_INVALID_PARAM);
  if (call.Ok()) {
    auto* d = static_cast<DescriptionRec*>(call.Object());
    // The record and its group are both obtained before anything is registered or listed, so a
    // failure in either leaves no handle or list entry to undo.
    auto* rec = SoundLow::NewObject<InstanceRec>("Studio::EventInstance");
    FMOD::ChannelGroup* group = nullptr;
    FMOD_RESULT r = rec != nullptr ? FMOD_OK : FMOD_ERR_MEMORY;
    if (r == FMOD_OK) r = d->mBank->mSystem->mLowLevel->createChannelGroup(d->mData.mPath.c_str(), &group);
    if (r == FMOD_OK) {
      // With no parent group found, the new group stays where the low-level system created it.
      if (FMOD::ChannelGroup* parent = EventParentGroup(d->mBank->mSystem, d)) parent->addGroup(group);
      rec->mDescription = d;
      rec->mGroup = group;
      rec->mHandle = SoundCore::Register(ObjectKind::kEventInstance, rec);
      d->mInstances.push_back(rec);
      for (size_t i = 0; i < d->mData.mParameters.size(); ++i) {
        auto* p = SoundLow::NewObject<ParameterRec>("Studio::ParameterInstance");
        if (p == nullptr) continue;  // that parameter answers not found
        p->mInstance = rec;
        // A parameter that could not be allocated is missing from mParameters, so mIndex, not the
        // place in that list, ties a record to its description entry.
        p->mIndex = static_cast<int32_t>(i);
        p->mValue = d->mData.mParameters[i].mDefault;
        p->mHandle = SoundCore::Register(ObjectKind::kParameterInstance, p);
        rec->mParameters.push_back(p);
      }
      // Cues carry no data of their own beyond the instance, so triggering one has the same effect
      // as triggering another.
      for (int32_t i = 0; i < d->mData.mCueCount; ++i) {
        auto* c = SoundLow::NewObject<CueRec>("Studio::CueInstance");
        if (c == nullptr) continue;
        c->mInstance = rec;
        c->mHandle = SoundCore::Register(ObjectKind::kCueInstance, c);
        rec->mCues.push_back(c);
      }
      *instance = Handle<EventInstance>(rec->mHandle);
    } else {
      // Only the record itself is left to free on this path.
      SoundLow::DeleteObject(rec, "Studio::EventInstance");
      call.Fail(r);
    }
  }
  return call.Finish("");
}

FMOD_RESULT EventDescription::getLength(int32_t* length) {
  Call call(this, ObjectKind::kEventDescription, "getLength");
  if (length != nullptr) {
    *length = call.Ok() ? static_cast<int32_t>(static_cast<DescriptionRec*>(call.Object())->mData.mLengthMs) : 0;
  }
  return call.Finish("");
}

FMOD_RESULT EventDescription::is3D(bool* is3d) {
  Call call(this, ObjectKind::kEventDescription, "is3D");
  if (is3d != nullptr) *is3d = call.Ok() && static_cast<DescriptionRec*>(call.Object())->mData.m3D;
  return call.Finish("");
}

FMOD_RESULT EventDescription::isOneshot(bool* oneshot) {
  Call call(this, ObjectKind::kEventDescription, "isOneshot");
  if (oneshot != nullptr) *oneshot = call.Ok() && static_cast<DescriptionRec*>(call.Object())->mData.mOneshot;
  return call.Finish("");
}

FMOD_RESULT EventDescription::getUserProperty(const char* name, FMOD_STUDIO_USER_PROPERTY* property) {
  Call call(this, ObjectKind::kEventDescription, "getUserProperty");
  if (property != nullptr) *property = FMOD_STUDIO_USER_PROPERTY{};
  if (call.Ok() && (name == nullptr || property == nullptr)) call.Fail(FMOD_ERR_INVALID_PARAM);
  if (call.Ok()) {
    const SoundBank::UserProperty* found = nullptr;
    for (const SoundBank::UserProperty& p : static_cast<DescriptionRec*>(call.Object())->mData.mProperties) {
      // The search does not stop at a match, so if a name occurs twice the later entry wins.
      if (p.mName == name) found = &p;
    }
    if (found == nullptr) {
      call.Fail(FMOD_ERR_STUDIO_NOT_FOUND);
    } else {
      // The name and any string value point into the description's own data, so the caller may use
      // them only while that description exists.
      property->name = found->mName.c_str();
      // The cast relies on the bank's property types having the same numbers as the FMOD ones.
      property->type = static_cast<FMOD_STUDIO_USER_PROPERTY_TYPE>(found->mType);
      switch (found->mType) {
        case SoundBank::PropertyType::Integer: property->intvalue = found->mInteger; break;
        case SoundBank::PropertyType::Boolean: property->boolvalue = found->mBoolean; break;
        case SoundBank::PropertyType::Float: property->floatvalue = found->mFloat; break;
        case SoundBank::PropertyType::String: property->stringvalue = found->mString.c_str(); break;
      }
    }
  }
  return call.Finish(Args("\"%s\"", name != nullptr ? name : ""));
}

// The index must already be checked. The name handed out points into the description, and the type
// cast needs the bank's numbering to match FMOD's.
static void Describe(const DescriptionRec* d, int32_t index, FMOD_STUDIO_PARAMETER_DESCRIPTION* out) {
  const SoundBank::Parameter& p = d->mData.mParameters[static_cast<size_t>(index)];
  out->name = p.mName.c_str();
  out->index = index;
  out->minimum = p.mMinimum;
  out->maximum = p.mMaximum;
  out->defaultvalue = p.mDefault;
  out->type = static_cast<FMOD_STUDIO_PARAMETER_TYPE>(p.mType);
}

FMOD_RESULT EventDescription::getParameterCount(int32_t* count) {
  Call call(this, ObjectKind::kEventDescription, "getParameterCount");
  if (count != nullptr) {
    *count = call.Ok() ? static_cast<int32_t>(static_cast<DescriptionRec*>(call.Object())->mData.mParameters.size()) : 0;
  }
  return call.Finish("");
}

FMOD_RESULT EventDescription::getParameterByIndex(int32_t index, FMOD_STUDIO_PARAMETER_DESCRIPTION* parameter) {
  Call call(this, ObjectKind::kEventDescription, "getParameterByIndex");
  if (parameter != nullptr) *parameter = FMOD_STUDIO_PARAMETER_DESCRIPTION{};
  auto* d = static_cast<DescriptionRec*>(call.Object());
  // The record pointer is read only after call.Ok() has held, since a failed call has no valid
  // description behind it.
  if (call.Ok() && (parameter == nullptr || index < 0 || index >= static_cast<int32_t>(d->mData.mParameters.size()))) {
    call.Fail(FMOD_ERR_INVALID_PARAM);
  }
  if (call.Ok()) Describe(d, index, parameter);
  return call.Finish(Args("%d", index));
}

FMOD_RESULT EventDescription::loadSampleData() {
  Call call(this, ObjectKind::kEventDescription, "loadSampleData");
  if (call.Ok()) {
    auto* d = static_cast<DescriptionRec*>(call.Object());
    const FMOD_RESULT r = EnsureSound(d);
    if (r != FMOD_OK) call.Fail(r);
    else ++d->mSampleLoads;
  }
  return call.Finish("");
}

FMOD_RESULT EventDescription::unloadSampleData() {
  Call call(this, ObjectKind::kEventDescription, "unloadSampleData");
  if (call.Ok()) {
    auto* d = static_cast<DescriptionRec*>(call.Object());
    // Surplus unloads stop at zero. If the count could reach -1, the next load would bring it only
    // to 0 and the sound could be released while still wanted.
    if (d->mSampleLoads > 0) --d->mSampleLoads;
    // The sound stays open if an instance is still playing it; StepInstance tries again once that
    // instance has stopped.
    ReleaseSoundIfUnused(d);
  }
  return call.Finish("");
}

// ---- EventInstance ------------------------------------------------------------------------

bool EventInstance::isValid() {
  SoundCore::Guard guard(SoundCore::Mutex());
  return As<InstanceRec>(this, ObjectKind::kEventInstance) != nullptr;
}

FMOD_RESULT EventInstance::start() {
  Call call(this, ObjectKind::kEventInstance, "start");
  if (call.Ok()) {
    const FMOD_RESULT r = StartInstance(static_cast<InstanceRec*>(call.Object()));
    if (r != FMOD_OK) call.Fail(r);
  }
  return call.Finish("");
}

FMOD_RESULT EventInstance::stop(FMOD_STUDIO_STOP_MODE mode) {
  Call call(this, ObjectKind::kEventInstance, "stop");
  if (call.Ok() && mode != FMOD_STUDIO_STOP_ALLOWFADEOUT && mode != FMOD_STUDIO_STOP_IMMEDIATE) {
    call.Fail(FMOD_ERR_INVALID_PARAM);
  }
  if (call.Ok()) {
    auto* instance = static_cast<InstanceRec*>(call.Object());
    // An immediate stop also cuts short a fade that is already running.
    if (mode == FMOD_STUDIO_STOP_IMMEDIATE) FinishInstance(instance);
    else SoftStop(instance);
  }
  return call.Finish(Args("%d", static_cast<int32_t>(mode)));
}

FMOD_RESULT EventInstance::release() {
  Call call(this, ObjectKind::kEventInstance, "release");
  if (call.Ok()) {
    auto* instance = static_cast<InstanceRec*>(call.Object());
    // The flag does not stop anything: a looping event goes on playing after release() until
    // something stops it.
    instance->mReleaseRequested = true;
    if (!Playing(instance)) DestroyInstance(instance);  // else freed once it has stopped
  }
  return call.Finish("");
}

FMOD_RESULT EventInstance::getPlaybackState(FMOD_STUDIO_PLAYBACK_STATE* state) {
  Call call(this, ObjectKind::kEventInstance, "getPlaybackState");
  // A handle that no longer resolves reads as stopped, so a caller polling for the end also
  // finishes once the instance has been freed.
  if (state != nullptr) *state = call.Ok() ? static_cast<InstanceRec*>(call.Object())->mState : FMOD_STUDIO_PLAYBACK_STOPPED;
  return call.Finish("");
}

FMOD_RESULT EventInstance::setPaused(bool paused) {
  Call call(this, ObjectKind::kEventInstance, "setPaused");
  if (call.Ok()) {
    auto* instance = static_cast<InstanceRec*>(call.Object());
    // The flag holds the timeline in StepInstance and the group holds the sound; both are needed
    // to keep them in step. Playback state is unchanged, and pausing before start() works because
    // the channel is played into the paused group.
    instance->mPaused = paused;
    if (instance->mGroup != nullptr) instance->mGroup->setPaused(paused);
  }
  return call.Finish(paused ? "true" : "false");
}

FMOD_RESULT EventInstance::getPaused(bool* paused) {
  Call call(this, ObjectKind::kEventInstance, "getPaused");
  if (paused != nullptr) *paused = call.Ok() && static_cast<InstanceRec*>(call.Object())->mPaused;
  return call.Finish("");
}

FMOD_RESULT EventInstance::setVolume(float volume) {
  Call call(this, ObjectKind::kEventInstance, "setVolume");
  // The range test is written in the negative so that NaN, which fails every comparison, is
  // rejected too.
  if (call.Ok() && !(volume >= 0.0f && volume <= 1000.0f)) call.Fail(FMOD_ERR_INVALID_PARAM);
  if (call.Ok()) {
    auto* instance = static_cast<InstanceRec*>(call.Object());
    // The volume is stored without the fade, so getVolume returns the value set here even halfway
    // through a fade-out.
    instance->mVolume = volume;
    ApplyInstanceVolume(instance);
  }
  return call.Finish(Args("%g", volume));
}

FMOD_RESULT EventInstance::getVolume(float* volume) {
  Call call(this, ObjectKind::kEventInstance, "getVolume");
  if (volume != nullptr) *volume = call.Ok() ? static_cast<InstanceRec*>(call.Object())->mVolume : 0.0f;
  return call.Finish("");
}

FMOD_RESULT EventInstance::set3DAttributes(const FMOD_3D_ATTRIBUTES* attributes) {
  Call call(this, ObjectKind::kEventInstance, "set3DAttributes");
  if (call.Ok() && attributes == nullptr) call.Fail(FMOD_ERR_INVALID_PARAM);
  if (call.Ok()) {
    auto* instance = static_cast<InstanceRec*>(call.Object());
    // Only the position is used from the attributes. It is kept even when no channel exists, and
    // StartInstance applies it to the next one.
    instance->mPosition = attributes->position;
    if (instance->mChannel != nullptr && instance->mDescription->mData.m3D) {
      instance->mChannel->set3DAttributes(&instance->mPosition, nullptr);
    }
  }
  return call.Finish(attributes != nullptr ? Args("%g %g %g", attributes->position.x, attributes->position.y,
                                                  attributes->position.z)
                                           : std::string());
}

FMOD_RESULT EventInstance::getTimelinePosition(int32_t* position) {
  Call call(this, ObjectKind::kEventInstance, "getTimelinePosition");
  if (position != nullptr) {
    *position = call.Ok() ? static_cast<int32_t>(static_cast<InstanceRec*>(call.Object())->mPositionMs) : 0;
  }
  return call.Finish("");
}

FMOD_RESULT EventInstance::setTimelinePosition(int32_t position) {
  Call call(this, ObjectKind::kEventInstance, "setTimelinePosition");
  if (call.Ok() && position < 0) call.Fail(FMOD_ERR_INVALID_PARAM);
  if (call.Ok()) {
    auto* instance = static_cast<InstanceRec*>(call.Object());
    const SoundBank::Event& data = instance->mDescription->mData;
    double at = position;
    // Looping events wrap: with a length of 4000 ms, a request for 9500 lands at 1500. A one-shot
    // keeps a position past its length, and the next step that advances it ends it there, unless
    // it is a snapshot.
    if (!data.mOneshot && data.mLengthMs > 0) at = std::fmod(at, static_cast<double>(data.mLengthMs));
    instance->mPositionMs = at;
    if (instance->mChannel != nullptr) instance->mChannel->setPosition(static_cast<uint32_t>(at), FMOD_TIMEUNIT_MS);
  }
  return call.Finish(Args("%d", position));
}

FMOD_RESULT EventInstance::getParameter(const char* name, ParameterInstance** parameter) {
  Call call(this, ObjectKind::kEventInstance, "getParameter");
  if (parameter != nullptr) *parameter = nullptr;
  if (call.Ok() && (name == nullptr || parameter == nullptr)) call.Fail(FMOD_ERR_INVALID_PARAM);
  if (call.Ok()) {
    auto* instance = static_cast<InstanceRec*>(call.Object());
    for (ParameterRec* p : instance->mParameters) {
      // Names are kept in the description only, and mIndex leads from the instance's parameter to
      // its entry there.
      if (instance->mDescription->mData.mParameters[static_cast<size_t>(p->mIndex)].mName == name) {
        *parameter = Handle<ParameterInstance>(p->mHandle);
        break;
      }
    }
    // A null output here means either that the name is unknown or that the parameter's record
    // could not be allocated.
    if (*parameter == nullptr) call.Fail(FMOD_ERR_STUDIO_NOT_FOUND);
  }
  return call.Finish(Args("\"%s\"", name != nullptr ? name : ""));
}

FMOD_RESULT EventInstance::getParameterCount(int32_t* count) {
  Call call(this, ObjectKind::kEventInstance, "getParameterCount");
  if (count != nullptr) {
    *count = call.Ok() ? static_cast<int32_t>(static_cast<InstanceRec*>(call.Object())->mParameters.size()) : 0;
  }
  return call.Finish("");
}

FMOD_RESULT EventInstance::getParameterByIndex(int32_t index, ParameterInstance** parameter) {
  Call call(this, ObjectKind::kEventInstance, "getParameterByIndex");
  if (parameter != nullptr) *parameter = nullptr;
  auto* instance = static_cast<InstanceRec*>(call.Object());
  if (call.Ok() && (parameter == nullptr || index < 0 || index >= static_cast<int32_t>(instance->mParameters.size()))) {
    call.Fail(FMOD_ERR_INVALID_PARAM);
  }
  if (call.Ok()) *parameter = Handle<ParameterInstance>(instance->mParameters[static_cast<size_t>(index)]->mHandle);
  return call.Finish(Args("%d", index));
}

FMOD_RESULT EventInstance::getCueByIndex(int32_t index, CueInstance** cue) {
  Call call(this, ObjectKind::kEventInstance, "getCueByIndex");
  if (cue != nullptr) *cue = nullptr;
  auto* instance = static_cast<InstanceRec*>(call.Object());
  if (call.Ok() && (cue == nullptr || index < 0 || index >= static_cast<int32_t>(instance->mCues.size()))) {
    call.Fail(FMOD_ERR_INVALID_PARAM);
  }
  if (call.Ok()) *cue = Handle<CueInstance>(instance->mCues[static_cast<size_t>(index)]->mHandle);
  return call.Finish(Args("%d", index));
}

FMOD_RESULT EventInstance::getChannelGroup(FMOD::ChannelGroup** group) {
  Call call(this, ObjectKind::kEventInstance, "getChannelGroup");
  if (call.Ok() && group == nullptr) call.Fail(FMOD_ERR_INVALID_PARAM);
  // The group still belongs to the instance and is released in DestroyInstance, so the caller must
  // not keep it longer than the instance.
  if (group != nullptr) *group = call.Ok() ? static_cast<InstanceRec*>(call.Object())->mGroup : nullptr;
  return call.Finish("");
}

FMOD_RESULT EventInstance::setUserData(void* userdata) {
  Call call(this, ObjectKind::kEventInstance, "setUserData");
  if (call.Ok()) static_cast<InstanceRec*>(call.Object())->mUserData = userdata;
  return call.Finish(Args("%p", userdata));
}

FMOD_RESULT EventInstance::getUserData(void** userdata) {
  Call call(this, ObjectKind::kEventInstance, "getUserData");
  if (call.Ok() && userdata == nullptr) call.Fail(FMOD_ERR_INVALID_PARAM);
  if (userdata != nullptr) *userdata = call.Ok() ? static_cast<InstanceRec*>(call.Object())->mUserData : nullptr;
  return call.Finish("");
}

FMOD_RESULT EventInstance::setCallback(FMOD_STUDIO_EVENT_CALLBACK callback, FMOD_STUDIO_EVENT_CALLBACK_MASK callbackmask) {
  Call call(this, ObjectKind::kEventInstance, "setCallback");
  if (call.Ok()) {
    auto* instance = static_cast<InstanceRec*>(call.Object());
    // Each call replaces both the callback and the mask; a null callback turns notifications off.
    instance->mCallback = callback;
    instance->mCallbackMask = callbackmask;
  }
  return call.Finish(Args("%s, 0x%x", callback != nullptr ? "callback" : "none", callbackmask));
}

// ---- ParameterInstance and CueInstance -------------------------------------------------------

bool ParameterInstance::isValid() {
  SoundCore::Guard guard(SoundCore::Mutex());
  return As<ParameterRec>(this, ObjectKind::kParameterInstance) != nullptr;
}

FMOD_RESULT ParameterInstance::getDescription(FMOD_STUDIO_PARAMETER_DESCRIPTION* description) {
  Call call(this, ObjectKind::kParameterInstance, "getDescription");
  if (description != nullptr) *description = FMOD_STUDIO_PARAMETER_DESCRIPTION{};
  if (call.Ok() && description == nullptr) call.Fail(FMOD_ERR_INVALID_PARAM);
  if (call.Ok()) {
    auto* p = static_cast<ParameterRec*>(call.Object());
    // The path through mInstance holds because DestroyInstance withdraws the parameter's handle
    // before it frees the instance.
    Describe(p->mInstance->mDescription, p->mIndex, description);
  }
  return call.Finish("");
}

FMOD_RESULT ParameterInstance::setValue(float value) {
  Call call(this, ObjectKind::kParameterInstance, "setValue");
  // NaN has to be turned away here, since clamp would let it through; infinities are refused as
  // well.
  if (call.Ok() && !std::isfinite(value)) call.Fail(FMOD_ERR_INVALID_PARAM);
  if (call.Ok()) {
    auto* p = static_cast<ParameterRec*>(call.Object());
    const SoundBank::Parameter& data = p->mInstance->mDescription->mData.mParameters[static_cast<size_t>(p->mIndex)];
    p->mValue = std::clamp(value, data.mMinimum, data.mMaximum);
    // For a parameter marked mEnds, reaching the maximum asks the event to stop with its fade:
    // with a maximum of 1, a value of 3.5 is stored as 1 and triggers it. Without a fade this ends
    // playback at once and its callback may free the instance, so p is not used afterwards.
    if (data.mEnds && p->mValue >= data.mMaximum) SoftStop(p->mInstance);
  }
  return call.Finish(Args("%g", value));
}

FMOD_RESULT ParameterInstance::getValue(float* value) {
  Call call(this, ObjectKind::kParameterInstance, "getValue");
  if (value != nullptr) *value = call.Ok() ? static_cast<ParameterRec*>(call.Object())->mValue : 0.0f;
  return call.Finish("");
}

bool CueInstance::isValid() {
  SoundCore::Guard guard(SoundCore::Mutex());
  return As<CueRec>(this, ObjectKind::kCueInstance) != nullptr;
}

FMOD_RESULT CueInstance::trigger() {
  Call call(this, ObjectKind::kCueInstance, "trigger");
  if (call.Ok()) {
    InstanceRec* instance = static_cast<CueRec*>(call.Object())->mInstance;
    // The flag is set even when the event is not holding yet, so a cue triggered early lets the
    // timeline run past the sustain point. It stays set until the next start.
    instance->mSustainReleased = true;
    // Only a held instance changes state; one that is fading out or stopped is not brought back to
    // playing.
    if (instance->mState == FMOD_STUDIO_PLAYBACK_SUSTAINING) instance->mState = FMOD_STUDIO_PLAYBACK_PLAYING;
  }
  return call.Finish("");
}

}  // namespace Studio
}  // namespace FMOD
