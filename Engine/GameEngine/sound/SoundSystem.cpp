// The facade: lifecycle, the requests posted with the frame or at once, the
// queries, channel controls, event-bank and dialog-bank requests.
#include "sound/SoundSystem.h"

#include <cstdio>
#include <new>
#include <string>

#include "handles/PropertySet.h"
#include "platform/base/Thread.h"
#include "scene/Agent.h"
#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourceLogicalLocation.h"
#include "sound/AudioThread.h"
#include "sound/SoundLibrarySetup.h"
#include "sound/SoundMessageKinds.h"
#include "sound/SoundMessagePayloads.h"
#include "sound/SoundMessageRequest.h"
#include "sound/SoundSystemImplementation.h"

namespace {

// Carries main-thread sound requests to the audio thread and keeps the bookkeeping that decides
// what has to be sent. Requests become small payload structs that are posted with the frame, sent
// at once, or sent as queries the caller waits on. Channel controls post nothing here: they change
// a playback's source and its live channel records. Event-bank requests collect per owner, while
// dialog banks go through a registry shared with the audio thread. Create or CreateDetached must
// come first; this pointer is set only once mpImpl exists, so member functions use mpImpl without
// a null check.
SoundSystem* gpSoundSystem = nullptr;

// Gives the empty Symbol when the name resolves to no concrete location; the dialog-bank calls
// take that as a reason to send nothing.
Symbol LocationOf(const Symbol& name) {
  Ptr<ResourceConcreteLocation> found;
  ResourceLogicalLocation::LocateConcreteLocation(name, found);
  return found ? found->GetName() : Symbol();
}

}  // namespace

SoundSystem::SoundSystem() : mpImpl(nullptr) {}

SoundSystem::~SoundSystem() { delete mpImpl; }

void SoundSystem::Create(const char* captureWavPath) {
  if (gpSoundSystem) return;
  auto* system = new (std::nothrow) SoundSystem();
  if (!system) return;
  system->mpImpl = new (std::nothrow) Implementation(false);
  // The global pointer is still unset here, so a failed allocation leaves no half-built system
  // behind. The destructor then deletes a null mpImpl, which has no effect.
  if (!system->mpImpl) {
    delete system;
    return;
  }
  // Set before Start, so Get() already answers while the audio thread is starting. The hooks come
  // last, so scenes and footsteps cannot call in through them until Start has returned.
  gpSoundSystem = system;
  system->mpImpl->Start(captureWavPath);
  InstallSoundSystemHooks();
}

void SoundSystem::CreateDetached(bool eventSystem, bool disabled) {
  if (gpSoundSystem) return;
  auto* system = new (std::nothrow) SoundSystem();
  if (!system) return;
  system->mpImpl = new (std::nothrow) Implementation(true);
  if (!system->mpImpl) {
    delete system;
    return;
  }
  // Start is not called on this path, so the results of a start are filled in by hand, before the
  // instance becomes visible through Get().
  system->mpImpl->mbInitComplete = true;
  system->mpImpl->mbEventSystem = eventSystem;
  system->mpImpl->mbSoundDisabled = disabled;
  gpSoundSystem = system;
  InstallSoundSystemHooks();
}

void SoundSystem::Destroy() {
  if (!gpSoundSystem) return;
  // The hooks are emptied while the system still exists, so no scene or footstep call can arrive
  // through them during the teardown.
  RemoveSoundSystemHooks();
  SoundSystem* system = gpSoundSystem;
  gpSoundSystem = nullptr;  // holders released from here on only free themselves
  delete system;
}

SoundSystem* SoundSystem::Get() { return gpSoundSystem; }

void SoundSystem::Update() {
  // Does nothing without a system, so the frame loop may call it before Create and after Destroy.
  if (gpSoundSystem) gpSoundSystem->mpImpl->Update();
}

// --- Posted with the next frame ------------------------------------------------------------------

void SoundSystem::QueueSoundEventDataForPreload(const Symbol& name, float priority) {
  // While disabled the request is dropped, not stored: nothing here replays it later. The other
  // posted and immediate requests do the same.
  if (mpImpl->mbSoundDisabled) return;
  const SoundMsgQueueSoundEventDataForPreload payload{name, priority};
  mpImpl->PostFrame(SoundMessageKind::kQueueSoundEventDataForPreload, &payload, sizeof payload);
}

void SoundSystem::QueueSoundDataForPreload(const Symbol& name, const Symbol& location, float priority) {
  if (mpImpl->mbSoundDisabled) return;
  const SoundMsgQueueSoundDataForPreload payload{name, location, priority};
  mpImpl->PostFrame(SoundMessageKind::kQueueSoundDataForPreload, &payload, sizeof payload);
}

void SoundSystem::PreloadSoundData(const Symbol& name, const Symbol& location, int32_t mode) {
  if (mpImpl->mbSoundDisabled) return;
  const SoundMsgPreloadSoundData payload{name, location, mode};
  mpImpl->PostFrame(SoundMessageKind::kPreloadSoundData, &payload, sizeof payload);
}

void SoundSystem::UnloadSoundData(const Symbol& name, const Symbol& location) {
  if (mpImpl->mbSoundDisabled) return;
  const SoundMsgUnloadSoundData payload{name, location};
  mpImpl->PostFrame(SoundMessageKind::kUnloadSoundData, &payload, sizeof payload);
}

// --- Immediate ----------------------------------------------------------------------------------

void SoundSystem::MuteSystem(bool mute) {
  // The flag is not remembered while disabled, so a mute asked for in that state leaves no trace
  // in this object.
  if (mpImpl->mbSoundDisabled) return;
  const SoundMsgSystemFlag payload{mute};
  mpImpl->SendImmediate(SoundMessageKind::kMuteSystem, &payload, sizeof payload);
}

void SoundSystem::PauseSystem(bool pause) {
  if (mpImpl->mbSoundDisabled) return;
  const SoundMsgSystemFlag payload{pause};
  mpImpl->SendImmediate(SoundMessageKind::kPauseSystem, &payload, sizeof payload);
}

// --- Queries ------------------------------------------------------------------------------------
// Without an audio thread (disabled, or detached) nobody would answer: the
// neutral answer comes at once.

float SoundSystem::GetSoundDataLength(const Symbol& name, const Symbol& location, bool stream) {
  if (mpImpl->mbSoundDisabled || !mpImpl->mbAttached) return 0.0f;
  SoundQuery query;
  // The payload's first field is this query's own cell, which ties the answer to this call. The
  // query object therefore has to live until the result has been read, and the other queries are
  // built the same way.
  SoundMsgSoundLength payload{query.GetCell(), name, location, stream};
  query.Send(mpImpl->ImmediateQueue(), mpImpl->WakeEvent(), SoundMessageKind::kSoundLength, &payload, sizeof payload, mpImpl->mRequestTimeoutSeconds);
  return query.GetFloat();
}

float SoundSystem::GetSoundEventLength(const Symbol& event) {
  if (mpImpl->mbSoundDisabled || !mpImpl->mbAttached) return 0.0f;
  SoundQuery query;
  SoundMsgSoundEventLength payload{query.GetCell(), event};
  query.Send(mpImpl->ImmediateQueue(), mpImpl->WakeEvent(), SoundMessageKind::kSoundEventLength, &payload,
             sizeof payload, mpImpl->mRequestTimeoutSeconds);
  return query.GetFloat();
}

Symbol SoundSystem::GetEventGuidFromDisplayName(const Symbol& displayName) {
  if (mpImpl->mbSoundDisabled || !mpImpl->mbAttached) return Symbol();
  SoundQuery query;
  SoundMsgSoundEventGuidFromDisplayName payload{query.GetCell(), displayName};
  query.Send(mpImpl->ImmediateQueue(), mpImpl->WakeEvent(), SoundMessageKind::kSoundEventGuidFromDisplayName,
             &payload, sizeof payload, mpImpl->mRequestTimeoutSeconds);
  return query.GetSymbol();
}

float SoundSystem::GetChannelRawTime(int32_t id) {
  if (mpImpl->mbSoundDisabled || !mpImpl->mbAttached) return 0.0f;
  // The id must be that of a scheduled playback. The id of a single channel, which StopChannel
  // accepts, gives 0 here unless a scheduler also has it.
  Implementation::Scheduler* scheduler = mpImpl->FindScheduler(id);
  if (!scheduler || scheduler->mWindowChannels.empty()) return 0.0f;
  // A playback may have one channel per time window. Only the first entry is asked, so with two
  // windows sounding the second one's position is not reported.
  const int32_t channel = scheduler->mWindowChannels.begin()->second;
  // A channel that is still listed but whose record is gone is answered with 0 here, which saves a
  // wait on the audio thread.
  if (!mpImpl->FindChannel(channel)) return 0.0f;
  SoundQuery query;
  SoundMsgChannelTimelinePosition payload{query.GetCell(), channel};
  query.Send(mpImpl->ImmediateQueue(), mpImpl->WakeEvent(), SoundMessageKind::kChannelTimelinePosition, &payload,
             sizeof payload, mpImpl->mRequestTimeoutSeconds);
  return query.GetFloat();
}

bool SoundSystem::ShutdownTemporarily() {
  if (mpImpl->mbSoundDisabled || !mpImpl->mbAttached) return false;
  SoundQuery query;
  // The restart below uses the same payload type, so the message kind alone tells the two requests
  // apart.
  SoundMsgTemporaryShutdown payload{query.GetCell()};
  query.Send(mpImpl->ImmediateQueue(), mpImpl->WakeEvent(), SoundMessageKind::kShutdownTemporarily, &payload,
             sizeof payload, mpImpl->mRequestTimeoutSeconds);
  return query.GetBool();
}

bool SoundSystem::RestartFromTemporaryShutdown() {
  if (mpImpl->mbSoundDisabled || !mpImpl->mbAttached) return false;
  SoundQuery query;
  SoundMsgTemporaryShutdown payload{query.GetCell()};
  query.Send(mpImpl->ImmediateQueue(), mpImpl->WakeEvent(), SoundMessageKind::kRestartFromTemporaryShutdown,
             &payload, sizeof payload, mpImpl->mRequestTimeoutSeconds);
  return query.GetBool();
}

// --- Channels ------------------------------------------------------------------------------------

void SoundSystem::StopChannel(int32_t id) {
  // An id may name a whole playback or one channel. The scheduler is tried first and cancelled as
  // a whole; only when there is none is a single channel asked to stop. An unknown id has no
  // effect.
  if (Implementation::Scheduler* scheduler = mpImpl->FindScheduler(id)) {
    scheduler->Cancel();
    return;
  }
  if (Implementation::Channel* channel = mpImpl->FindChannel(id)) channel->mState.RequestStop();
}

// Works on playbacks only, like the setters below: the id is looked up among the schedulers and
// never directly among the channels. The value is written twice, to the source for later frames
// and to each live channel so that it takes effect on those as well.
void SoundSystem::SetChannelPitch(int32_t id, float pitch) {
  if (Implementation::Scheduler* s = mpImpl->FindScheduler(id)) {
    if (s->mpSource) s->mpSource->mPitch = pitch;   // the holder's pitch factor: later frames keep it
    for (const auto& [window, channelId] : s->mWindowChannels) {
      if (Implementation::Channel* c = mpImpl->FindChannel(channelId)) c->mState.SetPitch(pitch);
    }
  }
}

void SoundSystem::SetChannelRawTime(int32_t id, float seconds) {
  if (Implementation::Scheduler* s = mpImpl->FindScheduler(id)) {
    if (s->mpSource) s->mpSource->mSeekTime = seconds;   // the pending seek, taken once by the next frame
    for (const auto& [window, channelId] : s->mWindowChannels) {
      // Each live window channel gets the same position, whatever its window's start: with two
      // windows live, a call with 5.0 sets both to 5.0 seconds.
      if (Implementation::Channel* c = mpImpl->FindChannel(channelId)) c->mState.SetTime(seconds, true);
    }
  }
}

void SoundSystem::SetChannel3dDistances(int32_t id, float minimum, float maximum) {
  if (Implementation::Scheduler* s = mpImpl->FindScheduler(id)) {
    // The source can be null, and the live channels are still updated in that case; only the
    // stored distances are skipped.
    if (s->mpSource) {
      s->mpSource->mMinDistance = minimum;
      s->mpSource->mMaxDistance = maximum;
    }
    for (const auto& [window, channelId] : s->mWindowChannels) {
      if (Implementation::Channel* c = mpImpl->FindChannel(channelId)) c->mState.SetParameterPair(minimum, maximum);
    }
  }
}

void SoundSystem::SetChannelEventParameter(int32_t id, const Symbol& name, float value) {
  if (Implementation::Scheduler* s = mpImpl->FindScheduler(id)) {
    // One value is kept per name, so a second call with the same name replaces the first. Live
    // channels are set through the implementation, not through mState as in the other setters.
    if (s->mpSource) s->mpSource->mParameters[name] = value;  // channels made later start with it
    for (const auto& [window, channelId] : s->mWindowChannels) {
      if (Implementation::Channel* c = mpImpl->FindChannel(channelId)) mpImpl->SetChannelEventParameter(*c, name, value);
    }
  }
}

bool SoundSystem::HasChannel(int32_t id) const {
  // True for a playback that has no channel at the moment, since the scheduler alone is enough.
  return mpImpl->FindScheduler(id) != nullptr || mpImpl->FindChannel(id) != nullptr;
}

// Searches the channel records only, so an id for which HasChannel is true can still give null
// here.
SoundSystemInternal::MainThread::Channel* SoundSystem::FindAudioChannel(int32_t id) { return mpImpl->FindChannel(id); }

// Channels made from now on carry the request with their "PlaySoundData";
// one made already answers through its stop at the latest.
void SoundSystem::AwaitPlayReport(int32_t id) {
  Implementation::Scheduler* s = mpImpl->FindScheduler(id);
  // Without a source there is no controller to end, so there is nothing to wait for.
  if (!s || !s->mpSource) return;
  s->mpSource->mbReportPlayed = true;
  for (const auto& [window, channelId] : s->mWindowChannels) {
    if (Implementation::Channel* c = mpImpl->FindChannel(channelId)) {
      // Set for any playback whose report is awaited; nothing here checks that it is music.
      c->mState.mbMusicChannel = true;
      // Each live channel is registered separately against the one controller: three live windows
      // make three awaited reports.
      mpImpl->mPlayReports.Await(channelId, s->mpSource->mpController);
    }
  }
}

// --- Event banks ----------------------------------------------------------------------------------

void SoundSystem::RequestEventBankLoad(const Symbol& bank, const Symbol& owner) {
  mpImpl->mBankLoadRequests[owner].insert(bank);
  // With the event system active this makes CanStartPlayback answer false until the flag is set
  // again. An unload request leaves the flag alone, so it does not hold playback back.
  mpImpl->mbBanksSettled = false;
}

void SoundSystem::RequestEventBankUnload(const Symbol& bank, const Symbol& owner) {
  mpImpl->mBankUnloadRequests[owner].insert(bank);
}

void SoundSystem::ReleaseEventBanksOfOwner(const Symbol& owner) {
  // Queues what the owner is recorded as holding and leaves that record unchanged.
  // LoadDialogSoundBank adds its banks to the same sets, so their names are queued too.
  auto it = mpImpl->mBankSetsByOwner.find(owner);
  if (it == mpImpl->mBankSetsByOwner.end()) return;
  mpImpl->mBankUnloadRequests[owner].insert(it->second.begin(), it->second.end());
}

// --- Dialog banks ---------------------------------------------------------------------------------
// A bank shared by several owners is loaded by the first and unloaded by the
// last: the audio thread sees one load and one unload per bank.

void SoundSystem::LoadDialogSoundBank(const Symbol& owner, const Symbol& bank) {
  if (mpImpl->mbSoundDisabled) return;
  const Symbol location = LocationOf(bank);
  // Checked before anything is registered, so a bank that cannot be located changes no state.
  if (location == Symbol()) return;
  DialogBankRegistry& registry = mpImpl->mDialogBanks;
  if (registry.FindBank(owner, bank)) return;  // loaded for this owner already
  // Must be looked up before the Insert below, after which the bank would be found every time. The
  // entry is read only before the insert; later just its being null or not matters.
  const DialogBankRegistry::Entry* shared = registry.FindBank(bank);
  Ptr<SoundBankWaveMap> map;
  if (shared) {
    map = shared->mpWaveMap;
  } else {
    Symbol mapName = bank;
    mapName.Concat("wavemap");
    Handle<SoundBankWaveMap> loaded;
    loaded.SetObject(mapName);
    if (!loaded.IsLoaded() || !loaded.Get()) return;  // no wave map: nothing registered, nothing held
    // The registry gets its own copy, so its map is a separate object from the one the resource
    // handle refers to.
    auto* copy = new (std::nothrow) SoundBankWaveMap(*loaded.Get());
    if (!copy) return;
    map = copy;
  }
  {
    // The audio thread reads the registry unless the rendezvous holds it:
    // without one in time the bank is not registered, held or loaded.
    SoundSynchronizeRequest barrier;
    // A detached system has no audio thread reading the registry, so the test short-circuits and
    // the insert goes ahead. The barrier lives to the end of this block, which keeps the insert
    // inside the rendezvous.
    if (mpImpl->mbAttached &&
        !barrier.Send(mpImpl->ImmediateQueue(), mpImpl->WakeEvent(), mpImpl->mRequestTimeoutSeconds))
      return;
    registry.Insert(owner, DialogBankRegistry::Entry{map, bank});
  }
  mpImpl->mBankSetsByOwner[owner].insert(bank);
  // Owner A loads a bank first: shared is null and the load is posted. Owner B then loads the same
  // bank: shared is set, B is registered and recorded, and no second message goes out.
  if (shared) return;
  mpImpl->mbBanksSettled = false;
  const SoundMsgDialogSoundBank payload{bank, location};
  mpImpl->PostFrameKept(SoundMessageKind::kLoadDialogSoundBank, &payload, sizeof payload);
}

void SoundSystem::UnloadDialogSoundBank(const Symbol& owner, const Symbol& bank) {
  if (mpImpl->mbSoundDisabled) return;
  DialogBankRegistry& registry = mpImpl->mDialogBanks;
  // Unloading a bank this owner does not hold ends here, so a repeated unload cannot take away
  // another owner's entry.
  if (!registry.FindBank(owner, bank)) return;
  {
    // As for a load: without the rendezvous the bank stays registered and held.
    SoundSynchronizeRequest barrier;
    if (mpImpl->mbAttached &&
        !barrier.Send(mpImpl->ImmediateQueue(), mpImpl->WakeEvent(), mpImpl->mRequestTimeoutSeconds))
      return;
    registry.Remove(owner, bank);
  }
  auto sets = mpImpl->mBankSetsByOwner.find(owner);
  if (sets != mpImpl->mBankSetsByOwner.end()) {
    sets->second.erase(bank);
    // Empty sets are dropped, so an owner without banks has no entry and ReleaseEventBanksOfOwner
    // returns early for it.
    if (sets->second.empty()) mpImpl->mBankSetsByOwner.erase(sets);
  }
  // Has to follow the removal, or the caller's own entry would be found. With A and B holding the
  // bank, A's unload stops here and B's goes on to post the message.
  if (registry.FindBank(bank)) return;  // another owner still holds it
  const Symbol location = LocationOf(bank);
  if (location == Symbol()) return;
  const SoundMsgDialogSoundBank payload{bank, location};
  mpImpl->PostFrameKept(SoundMessageKind::kUnloadDialogSoundBank, &payload, sizeof payload);
}

Symbol SoundSystem::FindDialogBankOfWave(const Symbol& owner, const Symbol& wave) const {
  const DialogBankRegistry::Entry* bank = mpImpl->mDialogBanks.FindWaveBank(owner, wave);
  return bank ? bank->mBank : Symbol();
}

float SoundSystem::GetDialogLineLength(uint32_t lineId) {
  return GetDialogWaveLength(SoundBankWaveMap::WaveNameOfLine(lineId));
}

float SoundSystem::GetDialogWaveLength(const Symbol& wave) {
  // Static, so it has to test for the instance itself. The length comes from the registry on this
  // thread without a query, so it is also available in a detached system.
  if (!gpSoundSystem) return 0.0f;
  const SoundBankWaveMapEntry* entry = gpSoundSystem->mpImpl->mDialogBanks.FindDialogWaveEntry(Symbol(), wave);
  return entry ? entry->fLengthSeconds : 0.0f;
}

// --- Status ----------------------------------------------------------------------------------------

bool SoundSystem::CanStartPlayback() const { return !mpImpl->mbEventSystem || mpImpl->mbBanksSettled; }

bool SoundSystem::IsEventSystemActive() const { return mpImpl->mbEventSystem; }

bool SoundSystem::IsDisabled() const { return mpImpl->mbSoundDisabled; }

// --- Buses -----------------------------------------------------------------------------------------

void SoundSystem::CreateBuses(Agent* agent) {
  if (!agent || mpImpl->mbEventSystem || mpImpl->mbSoundDisabled) return;
  mpImpl->BindBusKeys(*agent);
}

void SoundSystem::ResetBusEffects() {
  Agent* agent = Agent::FindAgent(Symbol("audio_buses"));
  PropertySet* runtime = agent ? agent->GetRuntimeProperties() : nullptr;
  // Leaves before any bus is touched, so the buses and the agent's properties are reset together
  // or not at all.
  if (!runtime) return;
  const float one = 1.0f;
  for (auto& [name, bus] : mpImpl->mBuses) {
    // Only this bus has its volume reset; the others keep theirs and lose just their effects.
    const bool voice = bus.mText == "voice";
    if (voice) bus.SetVolume(1.0f);
    bus.SetReverbWetLevel(1.0f);
    bus.SetLowPassCutoff(1.0f);
    bus.SetHighPassCutoff(1.0f);
    runtime->SetKeyValue<float>(bus.MakeKeyName("Reverb Wet Level"), &one, true);
    if (voice) runtime->SetKeyValue<float>(bus.MakeKeyName("Volume"), &one, true);
    for (const char* word : {"Low Pass Cutoff", "High Pass Cutoff"}) {
      const Symbol key = bus.MakeKeyName(word);
      // Filter keys are written only where they exist already, so a bus without them does not gain
      // any from a reset.
      if (runtime->ExistKey(key, true)) runtime->SetKeyValue<float>(key, &one, true);
    }
  }
}
