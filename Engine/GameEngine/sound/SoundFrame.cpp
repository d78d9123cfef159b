// The main-thread sound system's life and its frame: construction, the
// start-up wait, the replies of the audio thread, the hold around
// resource-set loading calls, the event-bank step, the buses and the user
// volumes.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "handles/FunctionBase.h"
#include "handles/ObjectCacheManager.h"
#include "platform/base/ProgramServices.h"
#include "platform/base/Thread.h"
#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourceLogicalLocation.h"
#include "render/device/RenderThread.h"
#include "scene/Agent.h"
#include "scene/Scene.h"
#include "scene/SceneInstData.h"
#include "sound/AudioThread.h"
#include "sound/Sound3dInstance.h"
#include "sound/SoundData.h"
#include "sound/SoundEventEmitterInstance.h"
#include "sound/SoundLibrarySetup.h"
#include "sound/SoundMessageKinds.h"
#include "sound/SoundMessagePayloads.h"
#include "sound/SoundMessageRequest.h"
#include "sound/SoundSnapshotInstance.h"
#include "sound/SoundSystemImplementation.h"

using SoundSystemInternal::AudioThread::Context;

namespace {

// Both the sleep between two looks at the reply queue in Start and the step by which its wait is
// counted. Time spent handling replies or drawing is not counted, so the real wait can be longer
// than kStartWaitMs.
constexpr uint32_t kStartPollMs = 16;

// Each handler is static and gets the Implementation as its untyped self pointer, handed over by
// Fill in the constructor. A new reply kind needs a row here to reach its handler.
const SoundMessageHandlerTable::Entry kReplyHandlers[] = {
    {SoundMessageKind::kInitComplete, &SoundSystem::Implementation::OnInitComplete},
    {SoundMessageKind::kCreateBus, &SoundSystem::Implementation::OnCreateBus},
    {SoundMessageKind::kChannelStopped, &SoundSystem::Implementation::OnChannelStopped},
    {SoundMessageKind::kChannelPlayed, &SoundSystem::Implementation::OnChannelPlayed},
    {SoundMessageKind::kAsyncSoundDataLengthResult, &SoundSystem::Implementation::OnAsyncSoundDataLengthResult},
    {SoundMessageKind::kSynchronize, &SoundSystem::Implementation::OnSynchronize},
};

// Gives the empty Symbol when no location holds the name, which UpdateEventBanks tests before it
// posts a load.
Symbol LocationOf(const Symbol& name) {
  Ptr<ResourceConcreteLocation> found;
  ResourceLogicalLocation::LocateConcreteLocation(name, found);
  return found ? found->GetName() : Symbol();
}

// Written as a negated "at most" so that a NaN counts as different. Values that differ by about
// 1e-7, such as 0.5 and 0.5000001, count as equal and cause no message.
bool Differs(float a, float b) { return !(std::fabs(a - b) <= 1e-6f); }

// What audio threads left running at shutdown may still read.
struct LoansOfLeftThread {
  std::unique_ptr<DialogBankRegistry> mpRegistry;
  Ptr<SoundBusSystem::BusHolder> mpBusHolder;
};
// A plain pointer, made when first needed, so that no static destructor frees the loans at program
// exit while a thread may still read them.
std::vector<LoansOfLeftThread>* gpLoansOfLeftThreads = nullptr;  // never freed

}  // namespace

// --- Life ------------------------------------------------------------------------------------------

SoundSystem::Implementation::Implementation(bool detached) {
  mToMainHandlers.Fill(this, kReplyHandlers, static_cast<int32_t>(sizeof kReplyHandlers / sizeof kReplyHandlers[0]));
  // A detached system has its own reply queue and context and starts no thread here. The queue is
  // made first because the context is built on its pointer. Otherwise the queue and the context
  // come from the library in Start.
  if (detached) {
    mpOwnToMain = std::make_unique<SoundMessageQueue>(kSoundToMainQueueBytes);
    mpOwnContext = std::make_unique<Context>(mpOwnToMain.get());
    mpToMainQueue = mpOwnToMain.get();
    mpContext = mpOwnContext.get();
  }
}

SoundSystem::Implementation::~Implementation() {
  // Comes first because the property callbacks hold the addresses of buses in mBuses and must not
  // outlive them.
  UnbindBusKeys();
  // The library is stopped before the records and banks below are cleared, since its thread was
  // given the address of the bank registry.
  if (mbAttached) StopAttachedLibrary();
  mpContext = nullptr;
  mpToMainQueue = nullptr;
  mPlayReports.Clear();
  mScheduled.clear();
  mChannelRecords.clear();
  // When the audio thread was left running, the registry's store has been moved to the kept loans
  // and must not be emptied under that thread.
  if (!mbLoansKept) mDialogBanks.Clear();
  // The context goes before the queue because it was constructed with that queue's pointer.
  mpOwnContext.reset();
  mpOwnToMain.reset();
}

void SoundSystem::Implementation::Start(const char* captureWavPath) {
  // Sound counts as disabled until the thread has started, so the early return below leaves it
  // off, with mbInitComplete set to show that the start is over.
  mbSoundDisabled = true;
  Handle<SoundBusSystem::BusHolder> master;
  master.SetObject(Symbol("master.audiobus"));
  // The holder is a copy made for the audio thread. It stays as it was when master.audiobus is not
  // in memory or the allocation fails, so the start must accept a null holder.
  if (master.IsLoaded() && master.Get()) mpMasterBusHolder = new (std::nothrow) SoundBusSystem::BusHolder(*master.Get());
  if (!StartSoundLibraryThread(captureWavPath, mpMasterBusHolder.get(), &mDialogBanks)) {
    mbInitComplete = true;
    return;
  }
  mbAttached = true;
  mpContext = GetAudioThreadContext();
  mpToMainQueue = GetAudioToMainQueue();
  mbSoundDisabled = false;
  // The answer arrives through DispatchReplies, where OnInitComplete sets the flag that ends the
  // loop. Other replies already queued, such as bus creations, are handled by the same calls.
  for (int32_t waited = 0; waited <= kStartWaitMs && !mbInitComplete; waited += static_cast<int32_t>(kStartPollMs)) {
    DispatchReplies();
    if (mbInitComplete) break;
    Thread::Sleep(kStartPollMs);
    RenderThread::SubmitIdleFrame();  // the window keeps being drawn while the audio thread starts
  }
  // OnInitComplete copies a reported failure into mbSoundDisabled, so an answer that says "failed"
  // falls through to the same clean-up as no answer at all.
  if (mbInitComplete && !mbSoundDisabled) return;
  // No answer in time, or a failed start: the engine goes on without sound.
  std::fprintf(stderr, "The sound library could not be set up; the game runs without sound.\n");
  StopAttachedLibrary();
  // Cleared so that the destructor does not stop the library a second time. With the context null,
  // the posting methods return at once and WakeEvent gives null.
  mbAttached = false;
  mpContext = nullptr;
  mpToMainQueue = nullptr;
  mbInitComplete = true;
  mbSoundDisabled = true;
}

// A false result from StopSoundLibrary means the thread may still be running. What it was lent is
// then kept for the rest of the program instead of being freed with this object.
void SoundSystem::Implementation::StopAttachedLibrary() {
  if (StopSoundLibrary()) return;
  if (gpLoansOfLeftThreads == nullptr) gpLoansOfLeftThreads = new (std::nothrow) std::vector<LoansOfLeftThread>;
  if (gpLoansOfLeftThreads != nullptr) {
    // The bank store is moved and the bus holder gains a reference, so both outlive this
    // Implementation.
    gpLoansOfLeftThreads->push_back({std::move(mpDialogBankStore), mpMasterBusHolder});
  } else {
    (void)mpDialogBankStore.release();  // kept rather than freed under the thread
    // This extra reference is never given back, which keeps the holder alive without a list entry
    // to own it.
    if (mpMasterBusHolder) mpMasterBusHolder->AddRef(1);
  }
  mbLoansKept = true;
}

// --- Queues ------------------------------------------------------------------------------------------

SoundMessageQueue& SoundSystem::Implementation::FrameQueue() { return mpContext->GetFrameQueue(); }

SoundMessageQueue& SoundSystem::Implementation::ImmediateQueue() { return mpContext->GetImmediateQueue(); }

SyncEvent* SoundSystem::Implementation::WakeEvent() { return mpContext ? &mpContext->GetWakeEvent() : nullptr; }

// Only writes into the frame buffer; the message leaves with the Flush in Update. False means
// there is no context or the message was not accepted, and the caller decides whether to try
// again.
bool SoundSystem::Implementation::PostFrame(Symbol kind, const void* payload, uint32_t size) {
  if (!mpContext) return false;
  return FrameQueue().GetWriteBuffer().Post(kind, payload, size);
}

void SoundSystem::Implementation::PostFrameKept(Symbol kind, const void* payload, uint32_t size) {
  if (!mpContext) return;
  // Once one message is kept, later ones queue behind it even if they would fit, because order
  // matters. If a large A is kept and a small B follows, B must not overtake A.
  if (mKeptFrameMessages.empty() && PostFrame(kind, payload, size)) return;
  // The bytes are copied because the caller's payload may be gone by the time the message is
  // posted.
  const auto* bytes = static_cast<const uint8_t*>(payload);
  mKeptFrameMessages.push_back({kind, std::vector<uint8_t>(bytes, bytes + size)});
}

void SoundSystem::Implementation::PostKeptFrameMessages(SoundMessageBuffer& buffer) {
  while (!mKeptFrameMessages.empty()) {
    const KeptMessage& kept = mKeptFrameMessages.front();
    // Stops at the first message that does not fit and removes a message only after it was posted,
    // so the rest keep their order for a later frame.
    if (!buffer.Post(kept.mKind, kept.mPayload.data(), static_cast<uint32_t>(kept.mPayload.size()))) return;
    mKeptFrameMessages.pop_front();
  }
}

bool SoundSystem::Implementation::SendImmediate(Symbol kind, const void* payload, uint32_t size) {
  if (!mpContext) return false;
  // Without an attached library no thread is there to take the message, so it is only placed in
  // the buffer and true means "posted". With one, true means the message was reported as taken.
  if (!mbAttached) return ImmediateQueue().GetWriteBuffer().Post(kind, payload, size);
  return SendSoundMessage(ImmediateQueue(), WakeEvent(), kind, payload, size, mRequestTimeoutSeconds) ==
         SoundSendResult::kTaken;
}

// --- Replies ---------------------------------------------------------------------------------------------

void SoundSystem::Implementation::DispatchReplies() {
  if (mpToMainQueue) mpToMainQueue->Dispatch(mToMainHandlers);
}

void SoundSystem::Implementation::OnInitComplete(void* self, const uint8_t* payload) {
  auto* impl = static_cast<Implementation*>(self);
  const auto init = ReadSoundPayload<SoundMsgInitComplete>(payload);
  // Start reads this as its verdict. The two flags below choose between a reverb snapshot and a
  // reverb message in Update, and both simplify the volumes in UpdateUserControlVolumes.
  impl->mbSoundDisabled = init.mbFailed;
  impl->mbBusesFromDescription = init.mbBusesFromDescription;
  impl->mbEventSystem = init.mbEventSystem;
  impl->mbInitComplete = true;
}

void SoundSystem::Implementation::OnCreateBus(void* self, const uint8_t* payload) {
  auto* impl = static_cast<Implementation*>(self);
  const auto message = ReadSoundPayload<SoundMsgCreateBus>(payload);
  // The length is bounded by the array, since a name that fills it completely has no terminating
  // zero.
  const std::string text(message.mName, strnlen(message.mName, sizeof message.mName));
  // A named bus is keyed by its name; only a nameless one by the payload's key.
  const Symbol key = text.empty() ? message.mKey : Symbol(text.c_str());
  Bus& bus = impl->mBuses[key];
  bus.mName = key;
  bus.mText = text;
  bus.mVolume = 1.0f;
  bus.mReverbWetLevel = 1.0f;
  bus.mbLowPassEnabled = message.mbHasLowPass;
  bus.mbHighPassEnabled = message.mbHasHighPass;
  bus.mLowPassCutoff = 1.0f;
  bus.mHighPassCutoff = 1.0f;
  // The levels above are this side's starting values and need no message; UpdateBuses sends only
  // parameters whose dirty bit is set.
  bus.mDirty = 0;
  bus.mUserControl = -1;
  // Kinds 0 to 4 are user controls; a bus of another kind keeps -1 and gets no user volume. The
  // slot stores the address of the map's entry, as the key callbacks do, so entries of mBuses must
  // not move or be erased while bound.
  if (message.mKind >= 0 && message.mKind < 5) {
    bus.mUserControl = message.mKind;
    impl->mUserControls[message.mKind] = &bus;
  }
}

// A report still awaited when its channel stops is answered as not played:
// the channel is gone without having played (a load that failed, a start
// past the sound's end, an event its banks no longer hold), and whoever
// waits for it must not wait for ever.
void SoundSystem::Implementation::OnChannelStopped(void* self, const uint8_t* payload) {
  auto* impl = static_cast<Implementation*>(self);
  const int32_t id = ReadSoundPayload<SoundMsgChannelStopped>(payload).mChannelId;
  impl->mChannelRecords.erase(id);
  impl->mPlayReports.Answer(id, false);
}

// Channels report whether they played: an awaited report is answered, and
// scene music that failed to start lets its scene go.
void SoundSystem::Implementation::OnChannelPlayed(void* self, const uint8_t* payload) {
  auto* impl = static_cast<Implementation*>(self);
  const auto report = ReadSoundPayload<SoundMsgChannelPlayed>(payload);
  impl->mPlayReports.Answer(report.mChannelId, report.mbPlayed);
  impl->OnMusicChannelPlayed(report.mChannelId, report.mbPlayed);
}

void SoundSystem::Implementation::OnAsyncSoundDataLengthResult(void* self, const uint8_t* payload) {
  auto* impl = static_cast<Implementation*>(self);
  const auto result = ReadSoundPayload<SoundMsgAsyncSoundDataLengthResult>(payload);
  Handle<SoundData> sound;
  sound.SetObject(result.mName);
  // The sound may have left memory since its length was asked for; the result is then dropped.
  if (SoundData* data = sound.Get()) {
    data->SetLength(result.mLength);
    impl->mbLengthsPending = true;
  }
}

void SoundSystem::Implementation::OnSynchronize(void*, const uint8_t* payload) { CompleteSoundSynchronize(payload); }

// --- The frame ---------------------------------------------------------------------------------------------

bool SoundSystem::Implementation::IsFrameHeld() {
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  if (mbLoadingCallActive || (cache && cache->HasLoadingCall())) {
    mHoldCounter = 0;
    return true;
  }
  // Holds two more frames after loading ends. Loading sets the counter to 0; the next frame makes
  // it 1 and is held, the one after reaches 2, resets it to -1 and is held too, and the third
  // runs.
  if (mHoldCounter >= 0) {
    if (++mHoldCounter >= 2) mHoldCounter = -1;
    return true;
  }
  return false;
}

void SoundSystem::Implementation::Update() {
  if (mbSoundDisabled) return;
  DispatchReplies();
  // Asked once per frame outside the condition below, because the call advances the hold counter
  // and must do so even when the hand-off is not free.
  const bool held = IsFrameHeld();
  // Runs in held frames as well, through the immediate queue, so bank requests do not wait for
  // loading calls to end.
  UpdateEventBanks();
  // While the earlier hand-off is not free, the whole step is skipped. Pending modules, dirty
  // buses and kept messages stay as they are and go out in a later frame.
  if (mpContext && FrameQueue().IsHandOffFree() && !held) {
    PostKeptFrameMessages(FrameQueue().GetWriteBuffer());  // before anything of this frame
    ApplyPendingSoundLengths();
    // The agent modules' pending instances play, stop and adjust their sounds.
    UpdateGenericPlaybackModules<Sound3dInstance>();
    UpdateGenericPlaybackModules<SoundSnapshotInstance>();
    UpdateGenericPlaybackModules<SoundEventEmitterInstance>();
    UpdateSceneAmbience();
    UpdateSceneMusic();
    UpdateScheduledPlaybacks();
    mChangedChannels.clear();
    // Collected after the modules, ambience, music and scheduled playbacks have run, so that what
    // they start or change can go out with this frame's flush.
    CollectChangedChannels(mChangedChannels);
    SoundMessageBuffer& buffer = FrameQueue().GetWriteBuffer();
    Scene* bottom = Scene::GetBottomScene();
    UpdateListenerState(buffer, bottom);
    if (mbEventSystem) {
      UpdateReverbSnapshot(bottom);
    } else {
      PostReverb(buffer, bottom);
    }
    UpdateBuses(buffer);
    UpdateUserControlVolumes(buffer);
    mFailedChannels.clear();
    PostChannelChanges(buffer, mChangedChannels, mFailedChannels);
    if (FrameQueue().Flush() && WakeEvent()) WakeEvent()->Set();
    RemoveFailedChannels(mFailedChannels);
  }
  if (mbAttached) CaptureSoundLibraryFrame();
}

// --- Event banks ----------------------------------------------------------------------------------------
// A request that did not fit the immediate buffer stays queued for the next
// frame and is not recorded as done.

void SoundSystem::Implementation::UpdateEventBanks() {
  // With nothing to send every request has been sent: a dialog bank's load
  // (posted with the frame) clears the flag too, and left so the agent
  // modules would wait for it for ever.
  if (mBankLoadRequests.empty() && mBankUnloadRequests.empty()) {
    mbBanksSettled = true;
    return;
  }
  // A bank one owner asked both to load and to unload since the last step does neither.
  const BankSets loads = mBankLoadRequests;
  // Copies, because the loop erases from the live request maps while it still needs the full sets.
  // If an owner loads {A, B} and unloads {B, C}, the result is load {A} and unload {C}.
  const BankSets unloads = mBankUnloadRequests;
  for (auto& [owner, banks] : loads) {
    auto other = unloads.find(owner);
    if (other == unloads.end()) continue;
    for (const Symbol& bank : other->second) mBankLoadRequests[owner].erase(bank);
    for (const Symbol& bank : banks) mBankUnloadRequests[owner].erase(bank);
    // Emptied sets are removed because an owner left with an empty load set would keep
    // mbBanksSettled false at the end of this step.
    if (mBankLoadRequests[owner].empty()) mBankLoadRequests.erase(owner);
    if (mBankUnloadRequests[owner].empty()) mBankUnloadRequests.erase(owner);
  }
  if (!mpContext) return;
  SoundMessageBuffer& buffer = ImmediateQueue().GetWriteBuffer();
  BankSets unsentLoads, unsentUnloads;
  for (const auto& [owner, banks] : mBankLoadRequests) {
    auto held = mBankSetsByOwner.find(owner);
    for (const Symbol& bank : banks) {
      if (held != mBankSetsByOwner.end() && held->second.count(bank)) continue;
      const Symbol location = LocationOf(bank);
      // A bank without a location sends nothing and is not put among the unsent, so it cannot keep
      // the modules waiting for ever.
      if (location == Symbol()) continue;
      const SoundMsgEventBank payload{bank, location, owner};
      if (!buffer.Post(SoundMessageKind::kLoadEventBank, &payload, sizeof payload)) unsentLoads[owner].insert(bank);
    }
  }
  for (const auto& [owner, banks] : mBankUnloadRequests) {
    auto held = mBankSetsByOwner.find(owner);
    // When the request names exactly the banks the owner holds, one message with no bank name
    // replaces one per bank. An owner holding {A, B} that unloads only A takes the loop below.
    if (held != mBankSetsByOwner.end() && held->second == banks) {
      const SoundMsgEventBank payload{Symbol(), Symbol(), owner};
      if (!buffer.Post(SoundMessageKind::kUnloadEventBank, &payload, sizeof payload)) unsentUnloads[owner] = banks;
      continue;
    }
    for (const Symbol& bank : banks) {
      const SoundMsgEventBank payload{bank, LocationOf(bank), owner};
      if (!buffer.Post(SoundMessageKind::kUnloadEventBank, &payload, sizeof payload)) unsentUnloads[owner].insert(bank);
    }
  }
  if (!buffer.IsEmpty() && ImmediateQueue().Flush() && WakeEvent()) WakeEvent()->Set();
  // The owner's record changes only now, when it is known which posts failed; a bank still unsent
  // is not recorded as held.
  for (const auto& [owner, banks] : mBankLoadRequests) {
    std::set<Symbol>& held = mBankSetsByOwner[owner];
    const std::set<Symbol>* unsent = unsentLoads.count(owner) ? &unsentLoads[owner] : nullptr;
    for (const Symbol& bank : banks) {
      if (!unsent || !unsent->count(bank)) held.insert(bank);
    }
  }
  for (const auto& [owner, banks] : mBankUnloadRequests) {
    std::set<Symbol>& held = mBankSetsByOwner[owner];
    const std::set<Symbol>* unsent = unsentUnloads.count(owner) ? &unsentUnloads[owner] : nullptr;
    for (const Symbol& bank : banks) {
      if (!unsent || !unsent->count(bank)) held.erase(bank);
    }
  }
  mBankLoadRequests = std::move(unsentLoads);
  mBankUnloadRequests = std::move(unsentUnloads);
  // Only loads count: an unload still waiting delays nobody. Settled means that the load messages
  // were posted, not that the banks have finished loading.
  mbBanksSettled = mBankLoadRequests.empty();
}

// --- Buses and user volumes ------------------------------------------------------------------------------

void SoundSystem::Implementation::UpdateBuses(SoundMessageBuffer& buffer) {
  for (auto& [name, bus] : mBuses) {
    // The order is fixed by the message: entry i has dirty bit 1 << i and parameter number i + 1.
    // The low-pass cutoff, entry 2, uses bit 4 and parameter 3.
    const float values[4] = {bus.mVolume, bus.mReverbWetLevel, bus.mLowPassCutoff, bus.mHighPassCutoff};
    for (int32_t i = 0; i < 4; ++i) {
      const uint32_t bit = 1u << i;
      if (!(bus.mDirty & bit)) continue;
      const SoundMsgChangeBusParameter payload{name, i + 1, values[i]};
      // A full buffer ends the step with this bit and the later ones still set, so they are sent
      // in a later frame.
      if (!buffer.Post(SoundMessageKind::kChangeBusParameter, &payload, sizeof payload)) return;
      bus.mDirty &= ~bit;
    }
  }
}

Symbol SoundSystemInternal::MainThread::Bus::MakeKeyName(const char* word) const {
  // A bus whose text is "Music" gives "Audio Bus: Music Volume" for the word "Volume". The agent's
  // properties must use exactly this spelling for the callback to fire.
  return Symbol(("Audio Bus: " + mText + " " + word).c_str());
}

namespace {

using BusSetter = TypedMethodImpl<SoundSystemInternal::MainThread::Bus, float>;

// One bus parameter key: the runtime value sets the bus (or the key gets the
// default), and the agent's key calls the bus's setter from now on.
void BindBusKey(Agent& agent, SoundSystemInternal::MainThread::Bus& bus, const char* word,
                BusSetter::Method setter, float defaultValue) {
  // The starting value is read from the runtime properties, while later changes are heard on the
  // agent's own. An agent without its own properties still gets the first step.
  const Symbol key = bus.MakeKeyName(word);
  if (PropertySet* runtime = agent.GetRuntimeProperties()) {
    float value = defaultValue;
    if (runtime->ExistKey(key, true) && runtime->GetKeyValue<float>(key, &value, 1)) {
      (bus.*setter)(value);
    } else {
      runtime->SetKeyValue<float>(key, &defaultValue, true);
    }
  }
  PropertySet* props = agent.GetAgentProperties();
  if (!props) return;
  // A temporary callback used only for comparison: binding the same agent again must not make one
  // change call the setter twice.
  BusSetter probe(&bus, setter);
  if (props->HasKeyCallback(key, &probe)) return;
  props->AddKeyCallback(key, new BusSetter(&bus, setter));
}

}  // namespace

void SoundSystem::Implementation::BindBusKeys(Agent& agent) {
  for (auto& [name, bus] : mBuses) {
    // Volume and wet level default to the bus's present values, so binding an agent that lacks the
    // keys changes nothing audible. Cutoff keys exist only for filters the bus has.
    BindBusKey(agent, bus, "Volume", &Bus::SetVolume, bus.mVolume);
    BindBusKey(agent, bus, "Reverb Wet Level", &Bus::SetReverbWetLevel, bus.mReverbWetLevel);
    if (bus.mbLowPassEnabled) BindBusKey(agent, bus, "Low Pass Cutoff", &Bus::SetLowPassCutoff, 1.0f);
    if (bus.mbHighPassEnabled) BindBusKey(agent, bus, "High Pass Cutoff", &Bus::SetHighPassCutoff, 1.0f);
  }
  const Handle<PropertySet>& props = agent.GetAgentPropertiesHandle();
  // Each property set is remembered once, so that UnbindBusKeys can find it again.
  for (const Handle<PropertySet>& bound : mBusKeySets) {
    if (bound == props) return;
  }
  mBusKeySets.push_back(props);
}

void SoundSystem::Implementation::UnbindBusKeys() {
  for (const Handle<PropertySet>& bound : mBusKeySets) {
    if (!bound.IsLoadedFlag()) continue;
    PropertySet* props = bound.Get();
    if (!props) continue;
    // Callbacks are removed by their target, the bus, so one call covers all of its parameter
    // keys.
    for (auto& [name, bus] : mBuses) props->RemoveAllCallbacks(&bus);
  }
  mBusKeySets.clear();
}

void SoundSystem::Implementation::PostReverb(SoundMessageBuffer& buffer, Scene* bottom) {
  if (mbBusesFromDescription) {
    const Handle<SoundReverbDefinition> source = bottom ? bottom->GetReverbDefinition() : Handle<SoundReverbDefinition>();
    const SoundReverbDefinition* definition = source.IsNull() ? nullptr : source.Get();
    // A definition that loads later is sent then.
    if (source == mhReverbSource && (definition != nullptr) == mbReverbSourceLoaded) return;
    // A missing or unloaded definition is replaced by preset 0. For a source still loading, preset
    // 0 goes out first; when it loads, the loaded state differs from the recorded one and the real
    // definition follows.
    const SoundReverbDefinition wanted = definition ? *definition : SoundReverbDefinition::FromPresetValues(0);
    if (!buffer.Post(SoundMessageKind::kChangeReverb, &wanted, sizeof wanted)) return;
    // Recorded only after a successful post, so a full buffer leads to another try in a later
    // frame.
    mhReverbSource = source;
    mbReverbSourceLoaded = definition != nullptr;
    mReverb = wanted;
    return;
  }
  const SoundReverbDefinition wanted = SoundReverbDefinition::FromPresetValues(GetSceneAudioLevels().mReverbPreset);
  if (wanted == mReverb) return;
  if (!buffer.Post(SoundMessageKind::kChangeReverb, &wanted, sizeof wanted)) return;
  mReverb = wanted;
}

float SoundSystem::Implementation::ComputeUserControlVolume(int32_t index) const {
  const ProgramServices::PreferenceValues& p = ProgramServices::GetPreferenceValues();
  // The bus levels are the bottom scene's, read through the scene layer's
  // reader that the program's GameEngine::GetSceneAudio* getters answer.
  switch (index) {
    // Mix, scene level and user volume are multiplied: a mix of 1.0, a scene level of 0.5 and a
    // user volume of 0.8 give 0.4. An index outside 0 to 4 gives 1.0.
    case 0: return p.mMixMaster * p.mVolumeMaster * GetSceneAudioLevels().mMaster;
    case 1: return p.mMixMusic * ReadBottomSceneAudioLevel(SceneAudioBus::eMusic) * p.mVolumeMusic;
    case 2: return p.mMixVoice * ReadBottomSceneAudioLevel(SceneAudioBus::eVoice) * p.mVolumeVoice;
    case 3: return p.mMixAmbient * ReadBottomSceneAudioLevel(SceneAudioBus::eAmbient) * p.mVolumeAmbient;
    case 4: return p.mMixSound * ReadBottomSceneAudioLevel(SceneAudioBus::eSFX) * p.mVolumeSound;
    default: return 1.0f;
  }
}

void SoundSystem::Implementation::UpdateUserControlVolumes(SoundMessageBuffer& buffer) {
  const ProgramServices::PreferenceValues& p = ProgramServices::GetPreferenceValues();
  for (int32_t i = 0; i < 5; ++i) {
    Bus* bus = mUserControls[i];
    if (!bus) continue;
    float wanted = ComputeUserControlVolume(bus->mUserControl);
    // With described buses or the event system, only master and music follow the user's volumes,
    // without mix or scene level; the other three are sent 1.0. A music volume of 0.8 is then sent
    // as 0.8 whatever the scene says.
    if (mbBusesFromDescription || mbEventSystem) wanted = i == 0 ? p.mVolumeMaster : i == 1 ? p.mVolumeMusic : 1.0f;
    if (!Differs(wanted, bus->mLastUserVolume)) continue;
    const SoundMsgAdjustUserControlVolume payload{i, wanted};
    // Returning here also puts off the mute step below; the remembered volume is unchanged, so the
    // difference is found again in a later frame.
    if (!buffer.Post(SoundMessageKind::kAdjustUserControlVolume, &payload, sizeof payload)) return;
    bus->mLastUserVolume = wanted;
  }
  Bus* voice = mUserControls[2];
  const int8_t mute = p.mbMuteVoices ? 1 : 0;
  // Sent only when the preference changes, and remembered only once posted. Control 2 is the voice
  // bus, the same index as in ComputeUserControlVolume.
  if (voice && voice->mLastMuteOverride != mute) {
    const SoundMsgOverrideMuteUserControlBus payload{2, p.mbMuteVoices};
    if (buffer.Post(SoundMessageKind::kOverrideMuteUserControlBus, &payload, sizeof payload))
      voice->mLastMuteOverride = mute;
  }
}
