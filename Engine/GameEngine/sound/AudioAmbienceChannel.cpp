// The ambience channel (see AudioAmbienceChannel.h).
#include "sound/AudioAmbienceChannel.h"

#include "Sound/StudioLibrary.h"
#include "sound/AudioEventChannel.h"
#include "sound/AudioThreadState.h"

namespace SoundSystemInternal::AudioThread {

AmbienceChannel::AmbienceChannel(AudioThreadState& state, int32_t internalIndex,
                                 const ChannelParameterBlock& parameters, SharedAmbienceDefinition* definition,
                                 Symbol name)
    : Channel(state, internalIndex, kAmbience, parameters, name), mpDefinition(definition) {
  mParameters.mbLooping = true;
}

// The call resolves to this class's own version here, and mEntries is still intact because members
// are destroyed after this body.
AmbienceChannel::~AmbienceChannel() { FreeFmodObjects(); }

float AmbienceChannel::Draw() { return float(double(mpState->mRandom.Next()) * (1.0 / 4294967296.0)); }

// Looks the channel up by index at each use, since a sub-channel can end by itself between ticks;
// callers must handle null.
Channel* AmbienceChannel::SubChannel(const Entry& entry) const {
  return entry.mSubChannel >= 0 ? mpState->FindChannel(entry.mSubChannel) : nullptr;
}

void AmbienceChannel::StopSubChannel(Channel* channel, bool immediate) {
  if (channel == nullptr) return;
  // The request's flag as well, so a sub-channel that has not started yet
  // (or is suspended) never does.
  channel->mbStopRequested = true;
  channel->Stop(immediate);
}

bool AmbienceChannel::Start(float) {
  // Started again (after a temporary shutdown): the earlier run's events go.
  for (const Entry& entry : mEntries) StopSubChannel(SubChannel(entry), false);
  // The entries are dropped only after their sub-channels were asked to stop, because the index in
  // an entry is the only way to reach them.
  mEntries.clear();
  if (!mpDefinition) return true;
  // Each entry points into the definition that mpDefinition keeps alive. Its timer starts at 0, so
  // the first unpaused Update decides every event at once.
  for (int32_t i = 0; i < mpDefinition->GetEventCount(); ++i) mEntries.push_back(Entry{&mpDefinition->GetEvent(i)});
  return true;
}

void AmbienceChannel::Update(float dt) {
  if (mParameters.mbPaused) return;
  for (Entry& entry : mEntries) {
    // An overshoot is not carried over: a timer of 0.05 s and a dt of 0.1 s reach -0.05, and
    // Decide then sets a fresh time.
    entry.mTimer -= dt;
    if (entry.mTimer > 0.0f) continue;
    Decide(entry);
  }
}

void AmbienceChannel::Decide(Entry& entry) {
  const SoundAmbience::EventContext& context = *entry.mpContext;
  Channel* current = SubChannel(entry);
  // Only an event channel may go on from here, because RandomizeParameters casts to EventChannel
  // without a check.
  if (current != nullptr && current->mKind != kEvent) {
    current->Stop(false);
    current = nullptr;
  } else if (current != nullptr && !current->IsActive()) {
    current = nullptr;
  }
  // The chance is a percentage: at 30, a draw of 0.25 plays (30 >= 25) and a draw of 0.5 falls
  // through to the silent part.
  if (context.mPlayChance >= 100.0f * Draw()) {
    entry.mVolume = DrawIn(context.mVolumeRangedB.min, context.mVolumeRangedB.max);
    if (current != nullptr) {
      // An event that is already playing is not restarted; its existing fade moves to the new
      // level over a random time.
      entry.mFade = current->SetFade(entry.mFade, entry.mVolume,
                                     DrawIn(context.mVolumeFadeTimeRange.min, context.mVolumeFadeTimeRange.max));
    } else if (!mbStopRequested) {
      SoundMsgPlaySoundEventData request{};
      request.mChannelId = -1;
      request.mEventKey = context.mEventname.mEventGuid;
      request.mState.CopyFrom(mParameters);
      // Must follow CopyFrom, which fills the state from the ambience's own parameters; the
      // sub-channel has to go out as an internal one.
      request.mState.mChannelId = -1;
      request.mState.mbMusicChannel = false;  // the main thread never hears of it
      request.mEventKind = 0;
      entry.mSubChannel = mpState->PlayEventRequest(request);
      current = mpState->FindChannel(entry.mSubChannel);
      // No fade exists yet, hence id -1; a time of 0 puts the drawn level in place without a ramp.
      if (current != nullptr) entry.mFade = current->SetFade(-1, entry.mVolume, 0.0f);
    }
    if (current != nullptr) RandomizeParameters(*current);
    // Set even when no channel could be started, so a failed start waits a playing time before the
    // next decision instead of retrying each tick.
    entry.mTimer = DrawIn(context.mPlayTimeRange.min, context.mPlayTimeRange.max);
    return;
  }
  if (current != nullptr) {
    StopSubChannel(current, false);
    entry.mSubChannel = -1;
  }
  entry.mTimer = DrawIn(context.mSilentTimeRange.min, context.mSilentTimeRange.max);
}

void AmbienceChannel::RandomizeParameters(Channel& channel) {
  FMOD::Studio::EventDescription* description = static_cast<EventChannel&>(channel).GetDescription();
  int32_t count = 0;
  if (description == nullptr || description->getParameterCount(&count) != FMOD_OK) return;
  // These two parameters keep their values; the other game-controlled ones get a random value
  // within their own range.
  const Symbol stop("Stop Trigger"), language("LangRes Trigger");
  for (int32_t i = 0; i < count; ++i) {
    FMOD_STUDIO_PARAMETER_DESCRIPTION parameter{};
    if (description->getParameterByIndex(i, &parameter) != FMOD_OK || parameter.name == nullptr ||
        parameter.type != FMOD_STUDIO_PARAMETER_GAME_CONTROLLED)
      continue;
    const Symbol name(parameter.name);
    if (name == stop || name == language) continue;
    channel.SetParameter(name, DrawIn(parameter.minimum, parameter.maximum));
  }
}

void AmbienceChannel::Stop(bool immediate) {
  // The entries stay in the list, so that IsPlaying can follow the sub-channels until they have
  // faded out.
  for (const Entry& entry : mEntries) StopSubChannel(SubChannel(entry), immediate);
}

bool AmbienceChannel::IsPlaying() {
  // Until a stop is under way the ambience counts as playing, even while all its events are
  // silent.
  if (!IsStopping()) return true;
  for (const Entry& entry : mEntries)
    if (Channel* sub = SubChannel(entry); sub != nullptr && sub->IsPlayingNow()) return true;
  return false;
}

void AmbienceChannel::FreeFmodObjects() {
  if (mpState->mbEnding) return;
  for (const Entry& entry : mEntries) StopSubChannel(SubChannel(entry), false);
}

void AmbienceChannel::ApplyVolume(float volume) {
  for (const Entry& entry : mEntries)
    if (Channel* sub = SubChannel(entry)) sub->SetVolume(volume);
}

void AmbienceChannel::ApplyPaused(bool paused) {
  for (const Entry& entry : mEntries)
    if (Channel* sub = SubChannel(entry)) sub->SetPausedByRequest(paused);
}

Channel* AmbienceChannel::Clone() {
  // The clone shares the definition but has no entries, so it plays nothing until its own Start
  // and Update run.
  return new AmbienceChannel(*mpState, -1, mParameters, mpDefinition.Get(), mName);
}

}  // namespace SoundSystemInternal::AudioThread
