/*
 * Carries the audio thread's state through each tick. Channels enter through RegisterChannel, are
 * stepped by AudioTick and leave it when finished, with a report sent through PostToMain. Reports
 * that find no room wait in mWaitingToMain until FlushToMain moves them on in order. Length
 * queries follow a similar pattern: AddLengthQuery tries once, and PollLengthQueries tries again
 * until the loader has an answer. The flags mbEventSystem and mbStudioBuses decide which of the
 * low-level steps run.
 */
#include "sound/AudioThreadState.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Sound/SoundLibrary.h"
#include "platform/base/Timer.h"
#include "sound/AudioBus.h"
#include "sound/AudioChannel.h"
#include "sound/SoundClock.h"
#include "sound/SoundMessageKinds.h"
#include "sound/SoundMessagePayloads.h"
#include "sound/SoundMessageRequest.h"

namespace SoundSystemInternal::AudioThread {

// The fade reads SoundClock directly because ReadCounter depends on mbManualClock, which is
// declared later and not yet initialised here. mpOwnToMain is declared before mpToMain, so the
// owned queue already exists when its pointer is taken.
AudioThreadState::AudioThreadState(SoundMessageQueue* toMain)
    : mReverbFade(static_cast<uint64_t>(SoundClock::ReadCounter())),
      mpOwnToMain(toMain == nullptr ? std::make_unique<SoundMessageQueue>(kSoundToMainQueueBytes) : nullptr),
      mpToMain(toMain != nullptr ? toMain : mpOwnToMain.get()) {}

AudioThreadState::~AudioThreadState() {
  ReleaseChannels();
  // Askers still waiting are answered "not known" rather than left to their time-out.
  for (SoundLengthQuery& query : mSoundLengthQueries) {
    if (query.mpReply != nullptr) query.mpReply->AnswerFloat(0.0f);
  }
  mSoundLengthQueries.clear();
  // These pointers do not own their buses; they are cleared before the map lets the buses go, so
  // none is left dangling.
  mpMasterBus = mpMusicBus = mpSfxBus = mpVoiceBus = mpAmbienceBus = nullptr;
  mBuses.clear();
}

// --- Channels ---------------------------------------------------------------------------------

void AudioThreadState::RegisterChannel(Channel* channel, int32_t internalIndex, int32_t channelId) {
  if (channel == nullptr) return;
  channel->mInternalIndex = internalIndex;
  AudioRef<Channel> held(channel);
  // Replacing an id entry does not stop the older channel: it stays in the live map under its own
  // index and is stepped until it finishes.
  if (channelId >= 0) mChannelsById[channelId] = held;
  (mbInChannelWalk ? mPendingChannels : mChannels)[internalIndex] = std::move(held);
}

Channel* AudioThreadState::FindChannel(int32_t internalIndex) const {
  auto it = mChannels.find(internalIndex);
  if (it != mChannels.end()) return it->second.Get();
  it = mPendingChannels.find(internalIndex);
  return it != mPendingChannels.end() ? it->second.Get() : nullptr;
}

Channel* AudioThreadState::FindChannelById(int32_t channelId) const {
  auto it = mChannelsById.find(channelId);
  return it != mChannelsById.end() ? it->second.Get() : nullptr;
}

void AudioThreadState::AudioTick() {
  if (!mbEventSystem) {
    SystemReverbOutput output(mpLowLevelSystem);
    mReverbFade.Step(static_cast<uint64_t>(ReadCounter()), SecondsPerTick(),
                     mpLowLevelSystem != nullptr ? &output : nullptr);
  }
  // The buses go before the channels, so a channel started this tick joins
  // groups that already carry this tick's levels.
  if (!mbStudioBuses) {
    // One reading of the clock serves all buses, so they advance by the same moment however long
    // the loop takes.
    const int64_t now = ReadCounter();
    for (auto& [key, bus] : mBuses) bus->Update(now);
    if (!mbEventSystem) mBusSnapshotUses.UpdateLowLevelBusSnapshots(*this);
  }

  // From here RegisterChannel fills the pending map. Without that, a channel made as index 9 while
  // index 7 is stepped would be reached in the same walk; now its first step comes next tick.
  mbInChannelWalk = true;
  for (auto it = mChannels.begin(); it != mChannels.end();) {
    AudioRef<Channel> channel = it->second;  // the step may replace this channel's id entry
    channel->StepStateMachine();
    if (!channel->IsFinished()) {
      ++it;
      continue;
    }
    const int32_t id = channel->mParameters.mChannelId;
    auto byId = mChannelsById.find(id);
    // A channel whose id has passed to a newer one (a clone that plays the
    // request again) ends silently: the report would end the newer one's
    // record on the main thread.
    if (byId != mChannelsById.end() && byId->second.Get() == channel.Get()) {
      mChannelsById.erase(byId);
      SoundMsgChannelStopped message{};
      message.mChannelId = id;
      message.mbReport = channel->GetStopReport();
      PostToMain(SoundMessageKind::kChannelStopped, &message, sizeof message);
    }
    it = mChannels.erase(it);
  }
  mbInChannelWalk = false;
  // Cleared only after the walk, so every channel stepped in this tick could still see the flag
  // set.
  mbReverbSendsChanged = false;
  for (auto& [index, channel] : mPendingChannels) mChannels[index] = std::move(channel);
  mPendingChannels.clear();
}

void AudioThreadState::SuspendChannels() {
  // The live map is enough here: RegisterChannel fills the pending map only during the walk, and
  // AudioTick empties it at the end.
  for (auto& [index, channel] : mChannels) channel->Suspend();
}

void AudioThreadState::ResumeChannels() {
  for (auto& [index, channel] : mChannels) channel->Resume();
}

void AudioThreadState::StopChannelsAtOnce() {
  for (auto& [index, channel] : mChannels) channel->Stop(true);
  for (auto& [index, channel] : mPendingChannels) channel->Stop(true);
  ReleaseChannels();
}

void AudioThreadState::ReleaseChannels() {
  // The maps are emptied before the channels go, so a channel that looks
  // others up on its way out (an ambience) finds none.
  std::map<int32_t, AudioRef<Channel>> byId, pending, live;
  // The locals are destroyed in reverse order, live first, so a channel still mapped by id keeps
  // its last map reference until byId goes.
  byId.swap(mChannelsById);
  pending.swap(mPendingChannels);
  live.swap(mChannels);
}

// --- Low-level bus snapshots -------------------------------------------------------------------

BusSnapshotFade* AudioThreadState::FindBusFade(const Symbol& bus) {
  // This test also guards the cast below, which holds only while the map contains low-level buses.
  if (mbStudioBuses) return nullptr;
  auto it = mBuses.find(bus);
  return it == mBuses.end() ? nullptr : &static_cast<LowLevelBus*>(it->second.Get())->mSnapshotFade;
}

void AudioThreadState::ForEachBusFade(void (*visit)(BusSnapshotFade& fade, void* context), void* context) {
  if (mbStudioBuses) return;
  for (auto& [key, bus] : mBuses) visit(static_cast<LowLevelBus*>(bus.Get())->mSnapshotFade, context);
}

// --- Listener -------------------------------------------------------------------------------

Vector3 AudioThreadState::MapPosition(const Vector3& position, bool ignoresPlayerOrigin) const {
  // Example: with the listener at (0,0,-10), the player origin at (0,0,0) and the sound at
  // (0,0,5), the direction is +z and the distance from the origin is 5, so the sound is heard at
  // (0,0,-5).
  if (!mbUsePlayerOrigin || ignoresPlayerOrigin) return position;
  const Vector3 d = position - mListenerPosition;
  const float squared = d.LengthSquared();
  // A sound practically at the listener has no usable direction; r = 1 avoids dividing by zero and
  // leaves the result close to the listener.
  const float r = squared < 1e-20f ? 1.0f : 1.0f / std::sqrt(squared);
  const float distance = (mPlayerOrigin - position).Length();
  return mListenerPosition + Vector3(d.x * r * distance, d.y * r * distance, d.z * r * distance);
}

// --- Buses and tables -----------------------------------------------------------------------

Symbol AudioThreadState::TranslateBusName(Symbol name) const {
  // A name that is already a key wins over the user names and paths, so translating a translated
  // name changes nothing.
  if (mBuses.count(name) != 0) return name;
  const struct {
    const char* mName;
    Bus* mpBus;
  } users[] = {{"master", mpMasterBus}, {"music", mpMusicBus}, {"voice", mpVoiceBus},
               {"ambient", mpAmbienceBus}, {"sfx", mpSfxBus}};
  // A user name whose bus pointer is null falls through to the path lookup instead of yielding an
  // empty key.
  for (const auto& user : users)
    if (name == Symbol(user.mName) && user.mpBus != nullptr) return KeyOfBus(user.mpBus);
  const Symbol byPath = mGuidTables.FindBusGuidKeyByPath(name);
  return byPath.GetCRC() != 0 ? byPath : name;
}

Symbol AudioThreadState::KeyOfBus(const Bus* bus) const {
  for (const auto& [key, entry] : mBuses)
    if (entry.Get() == bus) return key;
  return Symbol();
}

const String* AudioThreadState::LookupDialogSoundName(Symbol bank, Symbol wave) const {
  return mpDialogSoundNames != nullptr ? mpDialogSoundNames->FindDialogSoundName(bank, wave) : nullptr;
}

// --- Sound length queries ------------------------------------------------------------------------

bool AudioThreadState::AnswerLengthQueryNow(SoundLengthQuery& query) {
  // Stays 0 unless a length is read, so a failed open or failed length call still answers the
  // asker.
  float seconds = 0.0f;
  if (FMOD::Sound* sound = mLoader.GetSound(query.mKey, false)) {
    FMOD_OPENSTATE state = FMOD_OPENSTATE_ERROR;
    const FMOD_RESULT asked = sound->getOpenState(&state, nullptr, nullptr, nullptr);
    if (asked == FMOD_OK && state != FMOD_OPENSTATE_ERROR) {
      uint32_t ms = 0;
      const FMOD_RESULT result = sound->getLength(&ms, FMOD_TIMEUNIT_MS);
      // Not ready: asked again at the next tick, never in a loop here.
      if (result == FMOD_ERR_NOTREADY) return false;
      // Milliseconds become seconds: 2500 gives 2.5.
      if (result == FMOD_OK) seconds = float(ms) * 0.001f;
    } else {
      ReportFailedSoundCall(asked);
    }
  } else if (!mLoader.HasFailed(query.mKey)) {
    return false;  // not held, or still opening
  }
  if (query.mbAsync) {
    SoundMsgAsyncSoundDataLengthResult result{};
    result.mName = query.mKey.mName;
    result.mLength = seconds;
    PostToMain(SoundMessageKind::kAsyncSoundDataLengthResult, &result, sizeof result);
    // Clearing mbAsync here and mpReply below marks the query as done; PollLengthQueries removes
    // entries by exactly these two fields.
    query.mbAsync = false;
  }
  if (query.mpReply != nullptr) {
    query.mpReply->AnswerFloat(seconds);
    query.mpReply = nullptr;
  }
  return true;
}

void AudioThreadState::AddLengthQuery(SoundLengthQuery query) {
  mLoader.Request(query.mKey, query.mbStream ? SoundDataLoader::kStream : SoundDataLoader::kSample, false);
  query.mbHoldsReference = true;
  // An open that could not even start is known at once.
  if (AnswerLengthQueryNow(query)) {
    // The query is not stored, so the reference taken by Request must be given back here.
    mLoader.Release(query.mKey, false);
    return;
  }
  mSoundLengthQueries.push_back(query);
}

void AudioThreadState::PollLengthQueries() {
  for (SoundLengthQuery& query : mSoundLengthQueries) {
    // Such a query has no asker left; the sweep at the end removes it.
    if (query.mpReply == nullptr && !query.mbAsync) continue;
    // A temporary shutdown let every sound go: the query asks again.
    if (query.mbHoldsReference && !mbTemporarilyShutDown && mLoader.FindEntry(query.mKey) == nullptr)
      mLoader.Request(query.mKey, query.mbStream ? SoundDataLoader::kStream : SoundDataLoader::kSample, false);
    if (!AnswerLengthQueryNow(query)) continue;
    // Balances the reference from AddLengthQuery, once the answer has been given and the sound is
    // no longer needed.
    if (query.mbHoldsReference) mLoader.Release(query.mKey, false);
    query.mbHoldsReference = false;
  }
  // Erasing after the loop keeps the references and iterators used in it valid.
  std::erase_if(mSoundLengthQueries, [](const SoundLengthQuery& q) { return q.mpReply == nullptr && !q.mbAsync; });
}

const FMOD_GUID* AudioThreadState::LookupBusGuid(Symbol key) const { return mGuidTables.FindBusGuid(key); }

int32_t AudioThreadState::RawSpeakerCount() {
  // Negative means not read yet. A failed read leaves it so, and only a successful one is kept.
  if (mRawSpeakerCount < 0) {
    int32_t rate = 0;
    FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_DEFAULT;
    int32_t speakers = 0;
    if (mpLowLevelSystem == nullptr || mpLowLevelSystem->getSoftwareFormat(&rate, &mode, &speakers) != FMOD_OK)
      return 0;  // asked again once a system answers
    mRawSpeakerCount = speakers;
  }
  return mRawSpeakerCount;
}

void AudioThreadState::PublishOutputFormat() {
  int32_t rate = 0;
  FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_DEFAULT;
  if (mpLowLevelSystem == nullptr || mpLowLevelSystem->getSoftwareFormat(&rate, &mode, nullptr) != FMOD_OK) {
    ClearOutputFormat();
    return;
  }
  // The mode is stored before the rate, so a reader that loads this rate with acquire ordering
  // also sees this mode or a later one.
  mPublishedSpeakerMode.store(static_cast<int32_t>(mode), std::memory_order_release);
  mPublishedSampleRate.store(rate, std::memory_order_release);
}

void AudioThreadState::ClearOutputFormat() {
  mPublishedSampleRate.store(0, std::memory_order_release);
  mPublishedSpeakerMode.store(0, std::memory_order_release);
}

// --- Reports to the main thread ----------------------------------------------------------------

void AudioThreadState::PostToMain(Symbol kind, const void* payload, uint32_t size) {
  // While anything waits, a new message joins the end of the line even if it would fit, since
  // posting it directly would let it overtake earlier ones.
  if (mWaitingToMain.empty() && mpToMain->GetWriteBuffer().Post(kind, payload, size)) return;
  WaitingMessage waiting{kind, std::vector<uint8_t>(size)};
  // The payload is copied because callers such as AudioTick pass a local struct that is gone by
  // the next flush.
  if (size > 0) std::memcpy(waiting.mPayload.data(), payload, size);
  mWaitingToMain.push_back(std::move(waiting));
}

bool AudioThreadState::FlushToMain() {
  size_t moved = 0;
  SoundMessageBuffer& buffer = mpToMain->GetWriteBuffer();
  // Stops at the first message that does not fit, even if a later, smaller one would. With five
  // waiting and three posted, the last two stay for the next call.
  while (moved < mWaitingToMain.size() &&
         buffer.Post(mWaitingToMain[moved].mKind, mWaitingToMain[moved].mPayload.data(),
                     uint32_t(mWaitingToMain[moved].mPayload.size())))
    ++moved;
  mWaitingToMain.erase(mWaitingToMain.begin(), mWaitingToMain.begin() + std::ptrdiff_t(moved));
  return mpToMain->Flush();
}

// --- Clock ------------------------------------------------------------------------------------

int64_t AudioThreadState::ReadCounter() const {
  return mbManualClock ? mManualCounter : SoundClock::ReadCounter();
}

double AudioThreadState::TicksToSeconds(int64_t ticks) { return double(ticks) * SecondsPerTick(); }

void AudioThreadState::UseManualClock(int64_t start) {
  mbManualClock = true;
  mManualCounter = start;
}

void AudioThreadState::AdvanceManualClock(double seconds) {
  // Rounds to the nearest tick, because truncation could lose one: a quotient of 99999.9999 counts
  // as 100000 ticks, not 99999.
  mManualCounter += static_cast<int64_t>(std::llround(seconds / SecondsPerTick()));
}

}  // namespace SoundSystemInternal::AudioThread
