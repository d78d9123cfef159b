// Event, snapshot and dialog channels (see AudioEventChannel.h).
#include "sound/AudioEventChannel.h"

#include <cstring>
#include <vector>

#include "Sound/StudioLibrary.h"
#include "sound/AudioThreadState.h"

namespace SoundSystemInternal::AudioThread {

namespace AudioEventChannelDetail {

const char* const kStopTrigger = "Stop Trigger";
const char* const kIntensity = "Intensity";
// Only its address matters: it is a value no other object in the process can share, used to tag
// the sounds of dialog lines.
char gDialogMarker;

// Studio handles can go stale while the pointer stays non-null, for example when their bank is
// unloaded, so both tests are needed.
bool Valid(FMOD::Studio::EventDescription* d) { return d != nullptr && d->isValid(); }
bool Valid(FMOD::Studio::EventInstance* i) { return i != nullptr && i->isValid(); }

// The event types are numbered from zero by bit position here, one bit for each type the callback
// wants to receive.
FMOD_STUDIO_EVENT_CALLBACK_MASK ProgrammerSoundMask() {
  return (1u << FMOD_STUDIO_EVENT_CALLBACK_CREATE_PROGRAMMER_SOUND) |
         (1u << FMOD_STUDIO_EVENT_CALLBACK_DESTROY_PROGRAMMER_SOUND);
}

// Hands a dialog channel's line over when its event asks for its programmer
// sound; the sound keeps the dialog marker so its channel can be found.
FMOD_RESULT ProgrammerSoundCallback(FMOD_STUDIO_EVENT_CALLBACK_TYPE type, FMOD::Studio::EventInstance* instance,
                                    void* parameters) {
  // Destroy notices arrive here too because of the mask, and need no work: the channel keeps
  // charge of its sound and gives it back itself.
  if (type != FMOD_STUDIO_EVENT_CALLBACK_CREATE_PROGRAMMER_SOUND || instance == nullptr || parameters == nullptr)
    return FMOD_OK;
  void* data = nullptr;
  if (instance->getUserData(&data) != FMOD_OK || data == nullptr) return FMOD_OK;
  // The pointer was stored by ApplyVolumeAndStart from an EventChannel and is read back as its
  // Channel base, so both must share one address.
  Channel* channel = static_cast<Channel*>(data);
  // This check guards the downcast below; plain events also install this callback, and they have
  // no line to give.
  if (channel->mKind != Channel::kDialog) return FMOD_OK;
  FMOD::Sound* sound = static_cast<EventDialogChannel*>(channel)->TakeLineSound();
  if (sound == nullptr) return FMOD_OK;
  // Without the mark VisitLineChannels could not tell the voice from the event's other sounds.
  sound->setUserData(EventDialogChannel::DialogMarker());
  static_cast<FMOD_STUDIO_PROGRAMMER_SOUND_PROPERTIES*>(parameters)->sound = sound;
  return FMOD_OK;
}

// (min, max) of an event instance's parameter; false when it has none valid.
bool ParameterRange(FMOD::Studio::ParameterInstance* parameter, float* min, float* max) {
  FMOD_STUDIO_PARAMETER_DESCRIPTION description{};
  if (parameter == nullptr || !parameter->isValid() || parameter->getDescription(&description) != FMOD_OK)
    return false;
  *min = description.minimum;
  *max = description.maximum;
  return true;
}

// Snapshots express volume through their intensity parameter. The volume is spread over the
// parameter's own range: with a range of 0 to 100, a volume of 0.25 sets 25. A snapshot without
// that parameter is left as it is.
void SetIntensity(FMOD::Studio::EventInstance* instance, float volume) {
  FMOD::Studio::ParameterInstance* intensity = nullptr;
  float min = 0.0f, max = 0.0f;
  if (instance->getParameter(kIntensity, &intensity) == FMOD_OK && ParameterRange(intensity, &min, &max))
    intensity->setValue(min + (max - min) * volume);
}

}  // namespace AudioEventChannelDetail

using namespace AudioEventChannelDetail;

// --- EventChannel -----------------------------------------------------------------------------------

EventChannel::EventChannel(AudioThreadState& state, int32_t internalIndex, const ChannelParameterBlock& parameters,
                           Symbol event, int32_t kind)
    : Channel(state, internalIndex, kind, parameters, event) {
  // Resolved at once, so a name that cannot be found is already marked as failed before the first
  // step of the state machine.
  Resolve();
}

EventChannel::~EventChannel() {
  if (Valid(mpInstance)) mpInstance->release();
  mpInstance = nullptr;
}

FMOD::Studio::EventDescription* EventChannel::GetDescription() const {
  return Valid(mpDescription) ? mpDescription : nullptr;
}

FMOD::Studio::EventInstance* EventChannel::GetInstance() const { return Valid(mpInstance) ? mpInstance : nullptr; }

// Looks the event up by its id and keeps the description only when every step worked. This only
// ever sets mbFailed, never clears it, so a caller trying again has to clear it first.
void EventChannel::Resolve() {
  mpDescription = nullptr;
  const FMOD_GUID* guid = mpState->LookupEventGuid(mName);
  FMOD::Studio::System* studio = mpState->mpStudioSystem;
  FMOD::Studio::EventDescription* description = nullptr;
  if (guid != nullptr && studio != nullptr && studio->getEventByID(guid, &description) == FMOD_OK &&
      Valid(description)) {
    mpDescription = description;
    mpState->mLoader.Touch(SoundDataKey{mName, Symbol(), 1});
    return;
  }
  mbFailed = true;
}

// Prefers an ending built into the event: first its stop parameter, then its first cue, and only
// then the library's own stop with fade-out. An immediate stop skips all that, and so does a
// paused event, whose timeline would not move on to reach its ending.
void EventChannel::Stop(bool immediate) {
  FMOD::Studio::EventInstance* instance = GetInstance();
  if (instance == nullptr) return;
  const bool paused = mParameters.mbPaused;
  if (!immediate && !paused) {
    FMOD::Studio::CueInstance* cue = nullptr;
    FMOD::Studio::ParameterInstance* trigger = nullptr;
    // The results are not checked; a failed call is recognised by the pointer that stays null.
    instance->getCueByIndex(0, &cue);
    instance->getParameter(kStopTrigger, &trigger);
    if (trigger != nullptr && trigger->isValid()) {
      // The event goes on playing towards its authored ending, and the channel waits in kStopping
      // until IsPlaying turns false.
      trigger->setValue(1.0f);
      return;
    }
    if (cue != nullptr && cue->isValid()) {
      cue->trigger();
      return;
    }
  }
  instance->stop(immediate || paused ? FMOD_STUDIO_STOP_IMMEDIATE : FMOD_STUDIO_STOP_ALLOWFADEOUT);
}

float EventChannel::GetPosition() {
  // Without an instance, or when the call fails, the position is 0. The library counts in
  // milliseconds: 2500 becomes 2.5 s.
  int32_t ms = 0;
  if (FMOD::Studio::EventInstance* instance = GetInstance()) instance->getTimelinePosition(&ms);
  return float(ms) * 0.001f;
}

float EventChannel::GetLength() {
  // Zero, which the state machine takes as unknown, is also the answer when the description is
  // gone.
  int32_t ms = 0;
  if (FMOD::Studio::EventDescription* description = GetDescription()) description->getLength(&ms);
  return float(ms) * 0.001f;
}

bool EventChannel::IsLooping() {
  bool oneshot = true;
  FMOD::Studio::EventDescription* description = GetDescription();
  // An event that cannot be asked counts as not looping, so its channel is treated as one that
  // ends by itself.
  if (description == nullptr || description->isOneshot(&oneshot) != FMOD_OK) return false;
  return !oneshot;
}

// The constructor resolves the event anew, so the clone has its own description and no instance
// yet. The index -1 is a placeholder, as SetTime registers the clone under a fresh one.
Channel* EventChannel::Clone() { return new EventChannel(*mpState, -1, mParameters, mName); }

void EventChannel::Suspend() {
  // The position is read before the instance goes, so the restart resumes there.
  Channel::Suspend();
  if (Valid(mpInstance)) mpInstance->release();
  mpInstance = nullptr;
  // Dropped together with the instance, so Resume has to resolve the event again before Start can
  // create anything.
  mpDescription = nullptr;
}

void EventChannel::Resume() {
  // Cleared before resolving, since Resolve would leave an old failure standing.
  mbFailed = false;
  Resolve();
  Channel::Resume();
}

bool EventChannel::Start(float position) {
  FMOD::Studio::EventDescription* description = GetDescription();
  // A valid instance from an earlier try is used again instead of creating a second one.
  if (!Valid(mpInstance)) {
    mpInstance = nullptr;
    if (description == nullptr || description->createInstance(&mpInstance) != FMOD_OK) mpInstance = nullptr;
  }
  // Answering false would make the state machine retry at every tick. With true the channel moves
  // to kPlaying, finds nothing playing at the next step and stops.
  if (mpInstance == nullptr) return true;  // nothing plays: the channel ends
  // The state machine passes -1 or 0 for a normal start, and both leave the new instance at its
  // beginning. A position of 2.5 is set as 2500 ms.
  if (position > 0.0f) mpInstance->setTimelinePosition(static_cast<int32_t>(position * 1000.0f));
  bool is3D = false;
  // Placed before it starts, so the first audible moment already comes from the right spot.
  if (description != nullptr && description->is3D(&is3D) == FMOD_OK && is3D)
    Set3DPosition(mpState->MapPosition(mParameters.mPosition, IgnoresPlayerOrigin()));
  // The copy keeps this loop off the map that SetParameter writes to. Replaying the values brings
  // in those set before there was an instance, and restores them after a suspension.
  const std::map<Symbol, float, SymbolOrder> values = mParameterValues;
  for (const auto& [name, value] : values) SetParameter(name, value);
  ApplyVolumeAndStart();
  return true;
}

// Needs a live mpInstance, which Start checks. Everything is set before the start call: the user
// data and callback because the event may ask for its programmer sound as soon as it runs, the
// volume and pause so that nothing is heard at the wrong level or while paused.
void EventChannel::ApplyVolumeAndStart() {
  ApplyVolume(FadeGain() * mParameters.mVolume);
  mpInstance->setUserData(this);
  mpInstance->setCallback(ProgrammerSoundCallback, ProgrammerSoundMask());
  mpInstance->setPaused(mParameters.mbPaused);
  mpInstance->start();
}

void EventChannel::FreeFmodObjects() {
  if (Valid(mpInstance)) mpInstance->release();
  // The description is kept, so the length and loop answers still work after the instance is gone.
  mpInstance = nullptr;
}

bool EventChannel::IgnoresPlayerOrigin() {
  FMOD::Studio::EventDescription* description = GetDescription();
  FMOD_STUDIO_USER_PROPERTY property{};
  // An event without the property follows the player origin like any other.
  if (description == nullptr || description->getUserProperty("IgnorePlayerOrigin", &property) != FMOD_OK) return false;
  // Sound designers may enter the flag as a number, a truth value or text, so each type is read in
  // its own way; text counts only when it matches "true".
  switch (property.type) {
    case FMOD_STUDIO_USER_PROPERTY_TYPE_INTEGER: return property.intvalue != 0;
    case FMOD_STUDIO_USER_PROPERTY_TYPE_BOOLEAN: return property.boolvalue;
    case FMOD_STUDIO_USER_PROPERTY_TYPE_FLOAT: return property.floatvalue != 0.0f;
    case FMOD_STUDIO_USER_PROPERTY_TYPE_STRING:
      return property.stringvalue != nullptr && Symbol(property.stringvalue) == Symbol("true");
  }
  return false;
}

void EventChannel::Set3DPosition(const Vector3& position) {
  FMOD::Studio::EventDescription* description = GetDescription();
  FMOD::Studio::EventInstance* instance = GetInstance();
  bool is3D = false;
  // A position sent to an event that is not 3D is dropped here; it remains in mParameters all the
  // same.
  if (description == nullptr || instance == nullptr || description->is3D(&is3D) != FMOD_OK || !is3D) return;
  FMOD_3D_ATTRIBUTES attributes{};
  attributes.position = FMOD_VECTOR{position.x, position.y, position.z};
  instance->set3DAttributes(&attributes);
}

void EventChannel::ApplyVolume(float volume) {
  if (FMOD::Studio::EventInstance* instance = GetInstance()) instance->setVolume(volume);
}

void EventChannel::ApplyPaused(bool paused) {
  if (FMOD::Studio::EventInstance* instance = GetInstance()) instance->setPaused(paused);
}

void EventChannel::SetParameter(Symbol name, float value) {
  // Remembered first, even without an instance or a matching parameter, because Start replays the
  // stored values on the instance it creates.
  mParameterValues[name] = value;
  FMOD::Studio::EventInstance* instance = GetInstance();
  int32_t count = 0;
  if (instance == nullptr || instance->getParameterCount(&count) != FMOD_OK) return;
  for (int32_t i = 0; i < count; ++i) {
    FMOD::Studio::ParameterInstance* parameter = nullptr;
    FMOD_STUDIO_PARAMETER_DESCRIPTION description{};
    if (instance->getParameterByIndex(i, &parameter) != FMOD_OK || parameter == nullptr ||
        parameter->getDescription(&description) != FMOD_OK)
      continue;
    // Parameters the library drives itself, such as distance, are passed over. Names are compared
    // as Symbols, since the request carries no text to look the parameter up by.
    if (description.type == FMOD_STUDIO_PARAMETER_GAME_CONTROLLED && description.name != nullptr &&
        Symbol(description.name) == name) {
      parameter->setValue(value);
      return;
    }
  }
}

void EventChannel::Seek(float seconds) {
  FMOD::Studio::EventInstance* instance = GetInstance();
  if (instance == nullptr) return;
  const int32_t ms = static_cast<int32_t>(seconds * 1000.0f);
  int32_t now = 0;
  instance->getTimelinePosition(&now);
  // Setting the timeline can interrupt the sound, so a seek to the millisecond it is already at is
  // skipped.
  if (now != ms) instance->setTimelinePosition(ms);
}

bool EventChannel::IsPlaying() {
  FMOD::Studio::EventInstance* instance = GetInstance();
  FMOD_STUDIO_PLAYBACK_STATE state = FMOD_STUDIO_PLAYBACK_STOPPED;
  if (instance == nullptr || instance->getPlaybackState(&state) != FMOD_OK) return false;
  // A fading-out or sustaining event still counts as playing. Otherwise the state machine would
  // free the instance in the middle of its release.
  return state == FMOD_STUDIO_PLAYBACK_PLAYING || state == FMOD_STUDIO_PLAYBACK_SUSTAINING ||
         state == FMOD_STUDIO_PLAYBACK_STARTING || state == FMOD_STUDIO_PLAYBACK_STOPPING;
}

// Tells whether the channel's event lives in this bank by comparing ids, not pointers. When
// anything cannot be read the answer is false.
bool EventChannel::UsesBank(FMOD::Studio::Bank* bank) {
  FMOD::Studio::EventDescription* description = GetDescription();
  FMOD_GUID mine{};
  if (description == nullptr || bank == nullptr || description->getID(&mine) != FMOD_OK) return false;
  int32_t count = 0;
  if (bank->getEventCount(&count) != FMOD_OK || count <= 0) return false;
  std::vector<FMOD::Studio::EventDescription*> events(size_t(count), nullptr);
  // The call also updates count to the number of entries really filled in, which bounds the loop
  // below.
  if (bank->getEventList(events.data(), count, &count) != FMOD_OK) return false;
  for (int32_t i = 0; i < count; ++i) {
    FMOD_GUID id{};
    if (events[size_t(i)] != nullptr && events[size_t(i)]->getID(&id) == FMOD_OK && std::memcmp(&id, &mine, sizeof id) == 0)
      return true;
  }
  return false;
}

// --- EventSnapshotChannel ------------------------------------------------------------------------

EventSnapshotChannel::EventSnapshotChannel(AudioThreadState& state, int32_t internalIndex,
                                           const ChannelParameterBlock& parameters, Symbol snapshot)
    : EventChannel(state, internalIndex, parameters, snapshot, kSnapshot) {}

Channel* EventSnapshotChannel::Clone() { return new EventSnapshotChannel(*mpState, -1, mParameters, mName); }

// The position is ignored, so a snapshot begins from its start. As in EventChannel::Start, a
// missing instance still answers true and the channel ends by itself.
bool EventSnapshotChannel::Start(float) {
  FMOD::Studio::EventDescription* description = GetDescription();
  if (!Valid(mpInstance)) {
    mpInstance = nullptr;
    if (description == nullptr || description->createInstance(&mpInstance) != FMOD_OK) mpInstance = nullptr;
  }
  if (mpInstance == nullptr) return true;
  // Set before starting, so the snapshot does not come in at its default strength.
  SetIntensity(mpInstance, FadeGain() * mParameters.mVolume);
  mpInstance->start();
  return true;
}

void EventSnapshotChannel::ApplyVolume(float volume) {
  // SetVolume and the fades arrive here, and so move the snapshot's intensity in the same way as
  // an event's loudness.
  if (FMOD::Studio::EventInstance* instance = GetInstance()) SetIntensity(instance, volume);
}

// --- EventDialogChannel ----------------------------------------------------------------------------

EventDialogChannel::EventDialogChannel(AudioThreadState& state, int32_t internalIndex,
                                       const ChannelParameterBlock& parameters, Symbol event,
                                       const SoundDataKey& voiceKey, Symbol bank, Symbol wave, float length)
    : EventChannel(state, internalIndex, parameters, event, kDialog),
      mVoiceKey(voiceKey),
      mBank(bank),
      mWave(wave),
      mLength(length) {
  // A name found here sends the line through the Studio sound table; an empty one leaves the voice
  // file as the source. Loading, waiting and giving back all test mSoundName for that choice.
  if (const String* name = state.LookupDialogSoundName(bank, wave)) mSoundName = *name;
  CreateDialogSound();
}

EventDialogChannel::~EventDialogChannel() { GiveDialogSoundBack(); }

void* EventDialogChannel::DialogMarker() { return &gDialogMarker; }

bool EventDialogChannel::HasVoiceKey() const {
  // The name alone is not enough: a key of kind 0 also needs a location, while other kinds do
  // without one.
  return mVoiceKey.mName.GetCRC() != 0 && (mVoiceKey.mKind != 0 || mVoiceKey.mLocation.GetCRC() != 0);
}

// Prefers the named sound from the library's table over the voice file from the loader, and fails
// the line when there is neither. It overwrites mpDialogSound, so a sound held from before must be
// given back first, as Suspend does.
void EventDialogChannel::CreateDialogSound() {
  mSubSoundIndex = -1;
  mpLineSound = nullptr;
  if (!mSoundName.empty()) {
    FMOD::Studio::System* studio = mpState->mpStudioSystem;
    FMOD::System* system = mpState->mpLowLevelSystem;
    FMOD_STUDIO_SOUND_INFO info{};
    if (studio == nullptr || system == nullptr || studio->getSoundInfo(mSoundName.c_str(), &info) != FMOD_OK) {
      mbFailed = true;
      return;
    }
    mpDialogSound = nullptr;
    if (system->createSound(info.name_or_data, info.mode | 0x10200, &info.exinfo, &mpDialogSound) != FMOD_OK)
      mpDialogSound = nullptr;
    if (mpDialogSound == nullptr) mbFailed = true;
    // When the index is not negative the created sound is a container, and the line is the sound
    // at this place inside it.
    mSubSoundIndex = info.subsoundindex;
    return;
  }
  if (HasVoiceKey()) {
    mpState->mLoader.Request(mVoiceKey, SoundDataLoader::kSample, false);
    // May still be null while the file loads; IsWaiting keeps the channel in kLoading until the
    // loader has it.
    mpDialogSound = mpState->mLoader.GetSound(mVoiceKey, false);
    return;
  }
  mbFailed = true;
}

// The source decides who releases: a voice file goes back to the loader, which owns it, while a
// sound created from the table belongs to this channel and is released directly.
void EventDialogChannel::GiveDialogSoundBack() {
  if (HasVoiceKey() && mSoundName.empty()) {
    mpState->mLoader.Release(mVoiceKey, true);
  } else if (mpDialogSound != nullptr) {
    // Not while the library still opens it: its open would end with no sound.
    if (mpState->mLoader.WaitForOpen(mpDialogSound)) mpDialogSound->release();
  }
  mpDialogSound = nullptr;
  // The line inside a container lives and dies with its parent, so it is forgotten and not
  // released.
  mpLineSound = nullptr;
}

FMOD::Sound* EventDialogChannel::TakeLineSound() {
  // Without a sub-sound the whole sound is the line, and a sound that was never obtained is passed
  // on as null.
  if (mpDialogSound == nullptr || mSubSoundIndex < 0) return mpDialogSound;
  FMOD_OPENSTATE state = FMOD_OPENSTATE_ERROR;
  const FMOD_RESULT asked = mpDialogSound->getOpenState(&state, nullptr, nullptr, nullptr);
  // Checked before the stored line is handed out, since a container that failed to open cannot
  // supply it.
  if (asked != FMOD_OK || state == FMOD_OPENSTATE_ERROR) {
    ReportFailedSoundCall(asked);
    return nullptr;
  }
  if (mpLineSound != nullptr) return mpLineSound;
  // Asked once: the channel waited in its load until the line could be had.
  FMOD::Sound* line = nullptr;
  return mpDialogSound->getSubSound(mSubSoundIndex, &line) == FMOD_OK ? line : nullptr;
}

void EventDialogChannel::BeginLoad() {
  if (!HasVoiceKey() || !mSoundName.empty()) return;
  // Fetched again because the loader may have had nothing yet when the channel was made.
  mpDialogSound = mpState->mLoader.GetSound(mVoiceKey, false);
  uint32_t ms = 0;
  // The file's true length replaces the one from the request; until it can be read the earlier
  // value stands.
  if (mpDialogSound != nullptr && mpDialogSound->getLength(&ms, FMOD_TIMEUNIT_MS) == FMOD_OK)
    mLength = float(ms) * 0.001f;
}

// For a container this also asks for the line inside it, through IsWaiting, so Start is not
// reached while the library answers that it is not ready.
bool EventDialogChannel::IsReady() { return mpDialogSound != nullptr && !IsWaiting(); }

void EventDialogChannel::ContinueLoad() {
  if (HasVoiceKey() && mSoundName.empty()) {
    // A voice file that cannot be opened fails the line instead of keeping
    // it loading for ever.
    if (mpState->mLoader.HasFailed(mVoiceKey)) mbFailed = true;
    // The loader opens the file by itself, so only its failure matters here.
    return;
  }
  // Starts as an error, so a query that leaves it untouched cannot pass for a finished load.
  FMOD_OPENSTATE state = FMOD_OPENSTATE_ERROR;
  if (mpDialogSound == nullptr || mpDialogSound->getOpenState(&state, nullptr, nullptr, nullptr) != FMOD_OK ||
      state == FMOD_OPENSTATE_ERROR)
    mbFailed = true;
}

bool EventDialogChannel::IsWaiting() {
  if (mbSuspended) return true;
  if (HasVoiceKey() && mSoundName.empty()) return mpState->mLoader.GetSound(mVoiceKey, false) == nullptr;
  FMOD_OPENSTATE state = FMOD_OPENSTATE_ERROR;
  // Answering false ends the wait, so the state machine goes back to kStarting and asks IsFailed
  // instead of loading without end.
  if (mpDialogSound == nullptr || mpDialogSound->getOpenState(&state, nullptr, nullptr, nullptr) != FMOD_OK) return false;
  if (state == FMOD_OPENSTATE_LOADING || state == FMOD_OPENSTATE_CONNECTING || state == FMOD_OPENSTATE_BUFFERING ||
      state == FMOD_OPENSTATE_SEEKING)
    return true;
  // The line inside the bank's sound: while the library answers "not ready"
  // the channel keeps loading and asks again at the next tick.
  if (state == FMOD_OPENSTATE_READY && mSubSoundIndex >= 0 && mpLineSound == nullptr) {
    FMOD::Sound* line = nullptr;
    const FMOD_RESULT result = mpDialogSound->getSubSound(mSubSoundIndex, &line);
    if (result == FMOD_ERR_NOTREADY) return true;
    // Kept for TakeLineSound, which runs inside the library's callback and can then answer without
    // asking again. Other errors end the wait with no line stored.
    if (result == FMOD_OK) mpLineSound = line;
  }
  return false;
}

// Calls visit for each library channel under the event that plays a marked sound, until visit
// returns false, and returns how many were visited. The context is passed through untouched and
// needs to live only for the duration of this call.
int32_t EventDialogChannel::VisitLineChannels(bool (*visit)(FMOD::Channel* channel, void* context), void* context) {
  FMOD::Studio::EventInstance* instance = GetInstance();
  FMOD::ChannelGroup* root = nullptr;
  if (instance == nullptr || instance->getChannelGroup(&root) != FMOD_OK || root == nullptr) return 0;
  // Depth first: a group's child groups before its own channels.
  struct Search {
    bool (*mVisit)(FMOD::Channel*, void*);
    void* mpContext;
    int32_t mVisited = 0;
    bool In(FMOD::ChannelGroup* group, int32_t depth) {  // false once the visitor has had enough
      // Too deep a branch is skipped, not treated as an end, so its sibling groups are still
      // searched.
      if (group == nullptr || depth > 32) return true;
      int32_t groups = 0;
      group->getNumGroups(&groups);
      for (int32_t i = 0; i < groups; ++i) {
        FMOD::ChannelGroup* child = nullptr;
        // A false from below is passed up through every level, so one refusal ends the whole
        // search.
        if (group->getGroup(i, &child) == FMOD_OK && !In(child, depth + 1)) return false;
      }
      int32_t channels = 0;
      group->getNumChannels(&channels);
      for (int32_t i = 0; i < channels; ++i) {
        FMOD::Channel* channel = nullptr;
        FMOD::Sound* sound = nullptr;
        void* data = nullptr;
        if (group->getChannel(i, &channel) == FMOD_OK && channel != nullptr &&
            channel->getCurrentSound(&sound) == FMOD_OK && sound != nullptr && sound->getUserData(&data) == FMOD_OK &&
            data == DialogMarker()) {
          // Counted before the call, so the channel that ends the search is included: a search
          // stopped at its first match returns 1.
          ++mVisited;
          if (!mVisit(channel, mpContext)) return false;
        }
      }
      return true;
    }
  } search{visit, context};
  search.In(root, 0);
  return search.mVisited;
}

// Stays null until the event has really begun to play its programmer sound, and again once the
// line is over.
FMOD::Channel* EventDialogChannel::FindLineChannel() {
  FMOD::Channel* found = nullptr;
  VisitLineChannels(
      [](FMOD::Channel* channel, void* context) {
        *static_cast<FMOD::Channel**>(context) = channel;
        return false;  // the first one
      },
      &found);
  return found;
}

float EventDialogChannel::GetPosition() {
  // The voice's own position is used when it can be found, as the line may start later than the
  // timeline; otherwise the timeline answers.
  if (FMOD::Channel* channel = FindLineChannel()) {
    uint32_t ms = 0;
    channel->getPosition(&ms, FMOD_TIMEUNIT_MS);
    return float(ms) * 0.001f;
  }
  return EventChannel::GetPosition();
}

void EventDialogChannel::Seek(float seconds) {
  // The timeline and the voice inside it run separately, so both have to be moved.
  EventChannel::Seek(seconds);
  uint32_t ms = static_cast<uint32_t>(seconds * 1000.0f);
  VisitLineChannels(
      [](FMOD::Channel* channel, void* context) {
        channel->setPosition(*static_cast<const uint32_t*>(context), FMOD_TIMEUNIT_MS);
        return true;  // every marked channel
      },
      &ms);
}

bool EventDialogChannel::IsPlaying() { return EventChannel::IsPlaying(); }

void EventDialogChannel::Suspend() {
  // Reads the position through the overridden GetPosition, which needs the playing line, so this
  // must come before the sound is given back.
  EventChannel::Suspend();
  GiveDialogSoundBack();
}

void EventDialogChannel::Resume() {
  EventChannel::Resume();
  // After the event's own resolve, so a line that cannot be had stays failed.
  CreateDialogSound();
}

Channel* EventDialogChannel::Clone() {
  // The constructor looks the line up again and creates or requests its own sound, so neither
  // channel depends on the other's.
  return new EventDialogChannel(*mpState, -1, mParameters, mName, mVoiceKey, mBank, mWave, mLength);
}

}  // namespace SoundSystemInternal::AudioThread
