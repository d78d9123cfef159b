// The audio thread and its set-up of the sound library (see AudioThread.h).
#include "sound/AudioThread.h"

#include <cinttypes>
#include <cstdio>
#include <algorithm>
#include <new>
#include <vector>

#include "Sound/AudioOutput.h"
#include "Sound/SoundLibraryControl.h"
#include "Sound/StudioLibrary.h"
#include "Sound/WaveFile.h"
#include "core/MainHeap.h"
#include "platform/base/Thread.h"
#include "platform/base/Timer.h"
#include "resources/ResourceConcreteLocation.h"
#include "resources/ResourceLogicalLocation.h"
#include "sound/AudioBus.h"
#include "sound/FmodFileSystem.h"
#include "sound/FmodMemoryArena.h"
#include "sound/SoundMessageHandlers.h"
#include "sound/SoundMessageKinds.h"
#include "sound/SoundMessagePayloads.h"
#include "sound/SoundMessageRequest.h"

namespace SoundSystemInternal::AudioThread {

namespace AudioThreadDetail {

constexpr uint32_t kHeaderVersion = 0x00010506;
constexpr int32_t kMaxChannels = 128;
constexpr uint32_t kWakeWaitMs = 20;
constexpr const char* kMasterBankName = "Master Bank.bank";
constexpr const char* kStringsBankName = "Master Bank.strings.bank";
// The performance counter's stand-in in a capture's seed (any fixed words).
constexpr uint64_t kCaptureSeedCounter = 0x6A09E667BB67AE85ull;

// Device list changed or device lost: back to the first driver. A failed
// allocation is reported to the memory arena, whose report the sound data
// loader reads. Always answers 0.
FMOD_RESULT FmodSystemCallback(FMOD::System* system, FMOD_SYSTEM_CALLBACK_TYPE type, void*, void*, void*) {
  if (type == FMOD_SYSTEM_CALLBACK_DEVICELISTCHANGED || type == FMOD_SYSTEM_CALLBACK_DEVICELOST) {
    int32_t drivers = 0;
    if (system != nullptr && system->getNumDrivers(&drivers) == FMOD_OK && drivers > 0) system->setDriver(0);
  } else if (type == FMOD_SYSTEM_CALLBACK_MEMORYALLOCATIONFAILED) {
    NoteFmodOutOfMemory();
  }
  return FMOD_OK;
}

// "ShutdownTemporarily": the channels and buses are suspended first; then
// the banks go and the library is released. Answers true.
Context* ContextOf(void* context) { return static_cast<Context*>(static_cast<AudioThreadState*>(context)); }

void ShutdownTemporarily(void* context, const uint8_t* payload) {
  Context* self = ContextOf(context);
  self->SuspendForTemporaryShutdown();
  self->ReleaseFmodStudio();
  ReadSoundPayload<SoundMsgTemporaryShutdown>(payload).mpReply->AnswerBool(true);
}

// "RestartFromTemporaryShutdown": sets the library up again and reloads the
// banks; answers whether the library came up (true at once when it was not
// shut down).
void RestartFromTemporaryShutdown(void* context, const uint8_t* payload) {
  Context* self = ContextOf(context);
  if (!self->mbTemporarilyShutDown) {
    ReadSoundPayload<SoundMsgTemporaryShutdown>(payload).mpReply->AnswerBool(self->mpStudioSystem != nullptr);
    return;
  }
  const bool initialized = self->InitializeFmodStudio();
  if (initialized) {
    self->PublishOutputFormat();
    self->ResumeFromTemporaryShutdown();
  } else {
    // The library stays released, as a temporary shutdown leaves it; a later
    // restart may try again.
    self->ReleaseFmodStudio();
  }
  ReadSoundPayload<SoundMsgTemporaryShutdown>(payload).mpReply->AnswerBool(initialized);
}

// "ChangeReverb": the low-level reverb fades from where it is to the
// message's reverb (in event mode the fade never steps).
void ChangeReverb(void* context, const uint8_t* payload) {
  static_assert(sizeof(SoundReverbDefinition) == kSoundMsgChangeReverbSize);
  ContextOf(context)->mReverbFade.ChangeReverb(ReadSoundPayload<SoundReverbDefinition>(payload));
}

// The queue's handler list with this thread's own handlers in place of the
// kinds it answers itself.
bool FillTable(SoundMessageHandlerTable& table, void* context, const SoundMessageHandlerTable::Entry* list,
               int32_t count) {
  std::vector<SoundMessageHandlerTable::Entry> entries(list, list + count);
  for (SoundMessageHandlerTable::Entry& entry : entries) {
    if (entry.mKind == SoundMessageKind::kShutdownTemporarily) entry.mHandler = ShutdownTemporarily;
    if (entry.mKind == SoundMessageKind::kRestartFromTemporaryShutdown) entry.mHandler = RestartFromTemporaryShutdown;
    if (entry.mKind == SoundMessageKind::kChangeReverb) entry.mHandler = ChangeReverb;
  }
  return table.Fill(context, entries.data(), static_cast<int32_t>(entries.size()));
}

// The location's name that holds `resource`, or the zero Symbol.
Symbol LocationHolding(const char* resource) {
  Ptr<ResourceConcreteLocation> location;
  ResourceLogicalLocation::LocateConcreteLocation(Symbol(resource), location);
  return location ? location->GetName() : Symbol();
}

}  // namespace AudioThreadDetail

using namespace AudioThreadDetail;

Context::Context(SoundMessageQueue* toMainQueue)
    : AudioThreadState(toMainQueue), mFrameQueue(kSoundFrameQueueBytes), mImmediateQueue(kSoundImmediateQueueBytes) {
  int32_t frameCount = 0, immediateCount = 0;
  const SoundMessageHandlerTable::Entry* frame = GetFrameQueueHandlers(&frameCount);
  const SoundMessageHandlerTable::Entry* immediate = GetImmediateQueueHandlers(&immediateCount);
  AudioThreadState* state = this;  // every handler's context
  FillTable(mFrameQueueHandlers, state, frame, frameCount);
  FillTable(mImmediateQueueHandlers, state, immediate, immediateCount);
}

// The running thread uses this object: it is waited for however long it takes.
Context::~Context() { StopAudioThread(0); }

bool Context::StartAudioThread() {
  const Symbol master = LocationHolding(kMasterBankName);
  // Without a master bank the strings bank is of no use: not looked up.
  const Symbol strings = master.GetCRC() == 0 ? Symbol() : LocationHolding(kStringsBankName);
  return StartAudioThreadWith(master, strings);
}

bool Context::StartAudioThreadWith(Symbol masterLocation, Symbol stringsLocation) {
  if (mpThread != nullptr) return false;
  CreationRecord* record = static_cast<CreationRecord*>(MainHeap::Alloc(sizeof(CreationRecord), alignof(CreationRecord)));
  if (record == nullptr) return false;
  new (record) CreationRecord{this, masterLocation, stringsLocation};

  // A capture mixes the same sound on every run, as it draws the same
  // pictures: its ambiences' draws start from a fixed word in place of the
  // counter (the main generator is seeded with fixed words then too).
  const uint64_t counter = mpCaptureWriter != nullptr ? kCaptureSeedCounter
                                                      : static_cast<uint64_t>(PerformanceTimer::ReadCounter());
  const uint32_t first = Random::Global().Next();
  const uint32_t second = Random::Global().Next();
  // The later draw seeds the third word, the earlier one the fourth.
  mRandom.Seed(static_cast<uint32_t>(counter), static_cast<uint32_t>(counter >> 32), second, first);

  mStopRequested.store(0, std::memory_order_relaxed);
  mbLeftBehind.store(false, std::memory_order_relaxed);
  mbEndLeft = false;
  mThreadResult.store(1, std::memory_order_release);
  ThreadParams params;
  params.mName = "Audio Thread";
  params.mpEntry = AudioThreadMain;
  params.mpArgument = record;
  params.mStackSize = 131072;
  params.mScratchSize = 8192;
  mpThread = Thread::Create(params);
  if (mpThread == nullptr) {
    record->~CreationRecord();
    MainHeap::Free(record);
    return false;
  }
  return true;
}

bool Context::StopAudioThread(uint32_t limitMs) {
  if (mpThread == nullptr) return true;
  mStopRequested.fetch_add(1, std::memory_order_acq_rel);
  mWakeEvent.Set();
  if (limitMs == 0) {
    mpThread->Join();
  } else if (!mpThread->JoinFor(limitMs)) {
    // Still inside a tick: its thread object stays, it still uses it. What
    // its owner lent it, the files and the resources may go from now on.
    mbLeftBehind.store(true, std::memory_order_release);
    return false;
  }
  delete mpThread;
  mpThread = nullptr;
  if (mbEndLeft) {
    // The thread came back after it was left behind and ended at once: its
    // end is done here, now that nothing else uses its library. The loans
    // were for its run; none is needed to end it.
    mbEndLeft = false;
    mpBusHolder = nullptr;
    mpDialogSoundNames = nullptr;
    EndLibrary();
  }
  return true;
}

bool Context::EndsLeftBehind() {
  if (!IsLeftBehind()) return false;
  mbEndLeft = true;
  return true;
}

void Context::AudioThreadMain(void* argument) {
  CreationRecord* record = static_cast<CreationRecord*>(argument);
  Context* self = record->mpContext;
  const CreationRecord copy = *record;
  record->~CreationRecord();
  MainHeap::Free(record);
  const int32_t result = self->Run(copy);
  self->mThreadResult.store(result, std::memory_order_release);
}

// A thread left behind by a stop (it was held up longer than the stop
// waited) ends at the first of these checks it reaches, touching nothing
// more: the loans, the resource locations and the files may be gone.
int32_t Context::Run(const CreationRecord& record) {
  if (!InitializeFmodStudio()) {
    // What was set up before the failure goes again: the arena's region
    // would otherwise stay taken for the rest of the run.
    ReleaseFmodStudio();
    PostInitComplete(false);
    return -1;
  }
  if (EndsLeftBehind()) return 0;
  if (record.mMasterLocation.GetCRC() != 0 && record.mStringsLocation.GetCRC() != 0 &&
      LoadMasterBanks(record.mMasterLocation, record.mStringsLocation)) {
    mbEventSystem = true;
    mMasterBankLocation = record.mMasterLocation;
    mStringsBankLocation = record.mStringsLocation;
  }
  if (EndsLeftBehind()) return 0;
  mGuidTables.BuildGuidMaps(mpStudioSystem);
  // Studio buses when the master bank brought a bus table, else the
  // low-level tree.
  mbStudioBuses = mbEventSystem && !mGuidTables.mBusGuidMap.empty();
  CreateBuses(*this);
  mbBusesFromDescription = mbBusHolder;
  PublishOutputFormat();
  PostInitComplete(true);

  while (mStopRequested.load(std::memory_order_acquire) == 0) {
    if (mpCaptureWriter != nullptr && !WaitForCaptureTurn()) {
      if (EndsLeftBehind()) return 0;
      continue;
    }
    mLoader.Tick();
    if (EndsLeftBehind()) return 0;
    AudioThreadTick();
    if (EndsLeftBehind()) return 0;
    if (mpStudioSystem != nullptr) mpStudioSystem->update();
    if (EndsLeftBehind()) return 0;
    MixCapturedFrames();
  }
  if (EndsLeftBehind()) return 0;
  EndLibrary();
  return 0;
}

void Context::EndLibrary() {
  EndChannelsAndBuses();
  mLoader.Shutdown();
  mGuidTables.Clear();
  ReleaseFmodStudio();
  mpMasterBank = nullptr;
  mpStringsBank = nullptr;
}

bool Context::InitializeFmodStudio() {
  InstallFmodMemoryHooks();
  FMOD::Studio::System* studio = nullptr;
  if (FMOD::Studio::System::create(&studio, kHeaderVersion) != FMOD_OK || studio == nullptr) return false;
  mpStudioSystem = studio;
  FMOD::System* lowLevel = nullptr;
  if (studio->getLowLevelSystem(&lowLevel) != FMOD_OK || lowLevel == nullptr) return false;
  mpLowLevelSystem = lowLevel;
  InstallFmodFileSystem(lowLevel);
  lowLevel->setCallback(FmodSystemCallback, FMOD_SYSTEM_CALLBACK_DEVICELISTCHANGED | FMOD_SYSTEM_CALLBACK_DEVICELOST |
                                                FMOD_SYSTEM_CALLBACK_MEMORYALLOCATIONFAILED);
  uint32_t version = 0;
  lowLevel->getVersion(&version);
  return studio->initialize(kMaxChannels, FMOD_STUDIO_INIT_NORMAL, FMOD_INIT_3D_RIGHTHANDED, nullptr) == FMOD_OK;
}

void Context::ReleaseFmodStudio() {
  ClearOutputFormat();
  if (mpStudioSystem != nullptr) mpStudioSystem->release();
  mpStudioSystem = nullptr;
  mpLowLevelSystem = nullptr;
  // Released with the system: the handles are stale now.
  mpMasterBank = nullptr;
  mpStringsBank = nullptr;
  ReleaseFmodFileSystem();
  ReleaseFmodMemory();
}

bool Context::LoadMasterBanks(Symbol masterLocation, Symbol stringsLocation) {
  if (masterLocation.GetCRC() == 0 || stringsLocation.GetCRC() == 0 || mpStudioSystem == nullptr) return false;
  char name[64];
  FmodFileSystem::FmodFileName(name, sizeof(name), masterLocation, Symbol(kMasterBankName));
  FMOD::Studio::Bank* master = nullptr;
  if (mpStudioSystem->loadBankFile(name, FMOD_STUDIO_LOAD_BANK_NORMAL, &master) != FMOD_OK || master == nullptr)
    return false;
  mpMasterBank = master;
  FmodFileSystem::FmodFileName(name, sizeof(name), stringsLocation, Symbol(kStringsBankName));
  FMOD::Studio::Bank* strings = nullptr;
  if (mpStudioSystem->loadBankFile(name, FMOD_STUDIO_LOAD_BANK_NORMAL, &strings) != FMOD_OK || strings == nullptr) {
    master->unload();
    // The handle is stale once unloaded: it is not left to be unloaded twice.
    mpMasterBank = nullptr;
    return false;
  }
  mpStringsBank = strings;
  return true;
}

bool Context::CaptureEngineFrame(int32_t waitMs) {
  const int32_t wanted = mCaptureRequested.fetch_add(1, std::memory_order_acq_rel) + 1;
  mWakeEvent.Set();
  for (int32_t waited = 0; mCaptureDone.load(std::memory_order_acquire) < wanted; ++waited) {
    if (waited >= waitMs || mpThread == nullptr) return false;
    Thread::Sleep(1);
  }
  return true;
}

// A turn of a capture is one engine frame's: its messages, its tick, the
// library's update and its mix. Between turns the thread does nothing but
// answer the requests the main thread waits on; a tick on the 20 ms timer
// would run the library's updates and post replies a varying number of
// times between two frames, as fast or slow as the machine runs.
bool Context::WaitForCaptureTurn() {
  auto asked = [this] {
    return mCaptureDone.load(std::memory_order_acquire) < mCaptureRequested.load(std::memory_order_acquire);
  };
  if (asked()) return true;
  if (!mWakeEvent.WaitTimeout(kWakeWaitMs)) return false;
  mWakeEvent.Reset();
  if (asked()) return true;
  mImmediateQueue.Dispatch(mImmediateQueueHandlers, &mbLeftBehind);
  return false;
}

void Context::MixCapturedFrames() {
  constexpr int32_t kFrames = SoundShim::kCaptureFramesPerEngineFrame;
  while (mCaptureDone.load(std::memory_order_relaxed) < mCaptureRequested.load(std::memory_order_acquire)) {
    // The frame's messages were published before its capture was asked for:
    // when they are still waiting, the next turn takes them first, so what a
    // frame posts is heard in that frame on every run.
    if (!mFrameQueue.IsHandOffFree() || !mImmediateQueue.IsHandOffFree()) return;
    std::vector<float> block(size_t(kFrames) * 2, 0.0f);
    if (mpLowLevelSystem == nullptr || !SoundLibraryControl::RenderOffline(mpLowLevelSystem, block.data(), kFrames))
      std::fill(block.begin(), block.end(), 0.0f);  // the frame keeps its place in time
    if (mpCaptureWriter != nullptr) mpCaptureWriter->Write(block.data(), kFrames);
    mCaptureDone.fetch_add(1, std::memory_order_acq_rel);
  }
}

void Context::EndChannelsAndBuses() {
  mbEnding = true;
  StopChannelsAtOnce();
  DestroyBuses(*this);
}

void Context::SuspendForTemporaryShutdown() {
  SuspendChannels();
  mLoader.UnloadAll();
  mLoader.UnloadAllBanks();
  ReleaseForShutdown(*this);
  if (mpStringsBank != nullptr) mpStringsBank->unload();
  if (mpMasterBank != nullptr) mpMasterBank->unload();
  mpStringsBank = nullptr;
  mpMasterBank = nullptr;
  mbTemporarilyShutDown = true;
}

void Context::ResumeFromTemporaryShutdown() {
  mbTemporarilyShutDown = false;
  LoadMasterBanks(mMasterBankLocation, mStringsBankLocation);
  mLoader.ReloadBanks();
  // Reading the banks may have held the thread past a stop's limit; the
  // rebuild below reads the bus holder lent to it.
  if (IsLeftBehind()) return;
  mGuidTables.BuildGuidMaps(mpStudioSystem);
  RebuildAfterShutdown(*this);
  ResumeChannels();
}

void Context::PostInitComplete(bool success) {
  const SoundMsgInitComplete payload{!success, mbBusesFromDescription, mbEventSystem};
  PostToMain(SoundMessageKind::kInitComplete, &payload, sizeof(payload));
  FlushToMain();
}

void Context::AudioThreadTick() {
  // Each step first makes sure the thread was not left behind meanwhile (a
  // message or a file read may have held it up past a stop's limit).
  // A capture's turn comes woken (WaitForCaptureTurn).
  const bool capturing = mpCaptureWriter != nullptr;
  if (capturing || mWakeEvent.WaitTimeout(kWakeWaitMs)) {
    if (!capturing) mWakeEvent.Reset();
    mImmediateQueue.Dispatch(mImmediateQueueHandlers, &mbLeftBehind);
    if (IsLeftBehind()) return;
    mLoader.UpdateBanks();
    if (IsLeftBehind()) return;
    mFrameQueue.Dispatch(mFrameQueueHandlers, &mbLeftBehind);
  }
  if (IsLeftBehind()) return;
  PollLengthQueries();
  AudioTick();
  FlushToMain();
}

const char* Context::FmodErrorText(int32_t code) {
  static char text[32];
  std::snprintf(text, sizeof(text), "FMOD_ERR(0x%08X)", static_cast<uint32_t>(code));
  return text;
}

}  // namespace SoundSystemInternal::AudioThread
