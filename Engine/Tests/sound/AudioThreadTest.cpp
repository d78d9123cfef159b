// The audio thread: it sets the sound library up over the engine's memory
// arena and file hooks, answers "InitComplete" {failed, buses from the
// description, event mode} — event mode only when both master banks load
// from the resource locations —, releases and restores the library for a
// temporary shutdown, and lets everything go when it stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "Sound/SoundLibraryControl.h"
#include "Sound/StudioLibrary.h"
#include "Sound/WaveFile.h"
#include "SoundBankBuild.h"
#include "core/Random.h"
#include "platform/base/Thread.h"
#include "resources/LocationTestSupport.h"
#include "resources/ResourceDirectory.h"
#include "sound/AudioThread.h"
#include "sound/FmodFileSystem.h"
#include "sound/FmodMemoryArena.h"
#include "sound/SoundLibrarySetup.h"
#include "sound/SoundMessageKinds.h"
#include "sound/SoundMessagePayloads.h"
#include "sound/SoundMessageRequest.h"

namespace AudioThreadTest {

using SoundSystemInternal::AudioThread::Context;

const char* const kBanks =
    "sound: hum wav tone 220 0.5\n"
    "bank: Master Bank\n"
    "bus: /SFX\n"
    "event: /sfx/hum\n"
    "plays: hum\n"
    "output: /SFX\n";

// Waits (at most five seconds, polling every 16 ms as the main thread does)
// for "InitComplete" on the queue to the main thread; the keys of the
// "CreateBus" reports before it go to `buses` when given.
bool WaitForInitComplete(SoundMessageQueue& toMain, SoundMsgInitComplete* out,
                         std::vector<Symbol>* buses = nullptr) {
  for (int32_t i = 0; i < 5000 / 16; ++i) {
    if (const SoundMessageBuffer* buffer = toMain.Take()) {
      Symbol kind;
      const uint8_t* cursor = nullptr;
      while (buffer->NextMessage(kind, cursor)) {
        if (kind == SoundMessageKind::kCreateBus && buses != nullptr)
          buses->push_back(ReadSoundPayload<SoundMsgCreateBus>(cursor).mKey);
        if (kind == SoundMessageKind::kInitComplete) {
          *out = ReadSoundPayload<SoundMsgInitComplete>(cursor);
          return true;
        }
      }
    }
    Thread::Sleep(16);
  }
  return false;
}

class AudioThreadFixture : public loctest::LocationTest {
 protected:
  void SetUp() override {
    Thread::GetThreadLocalData();
    SoundLibraryControl::Reset();
    SoundLibraryControl::SetOutputMode(SoundLibraryControl::OutputMode::kNone);
    ResourceLogicalLocation::CreateMaster();
  }
  void TearDown() override {
    mContext.StopAudioThread();
    EXPECT_FALSE(FmodMemoryArena::IsInstalled());
    EXPECT_EQ(SoundLibraryControl::LiveSystems(), 0);
    EXPECT_EQ(FmodFileSystem::OpenHandleCount(), 0);
    SoundLibraryControl::Reset();
    mLocation = nullptr;
    loctest::LocationTest::TearDown();
  }
  // Writes the two master banks (or only the master bank) into a new folder
  // location under the master location.
  void AddBankLocation(bool withStrings) {
    mFolders.emplace_back(std::make_unique<loctest::ScratchFolder>());
    const loctest::ScratchFolder& folder = *mFolders.back();
    std::map<std::string, std::vector<uint8_t>> banks;
    std::string error;
    ASSERT_TRUE(SoundBankBuild::BuildText(kBanks, banks, error)) << error;
    for (const char* name : {"Master Bank.bank", "Master Bank.strings.bank"}) {
      if (!withStrings && std::string(name) == "Master Bank.strings.bank") continue;
      FILE* file = std::fopen((folder.Path() + name).c_str(), "wb");
      ASSERT_NE(file, nullptr);
      std::fwrite(banks[name].data(), 1, banks[name].size(), file);
      std::fclose(file);
    }
    const std::string name = "<Banks" + std::to_string(mFolders.size()) + ">/";
    mLocationName = Symbol(name.c_str());
    mLocation = ResourceConcreteLocation_Directory::FindOrCreate(mLocationName, folder.Sub(""), false);
    ASSERT_TRUE(mLocation);
    Master()->AddChild(Symbol("Banks"), 0, Ptr<ResourceLogicalLocation>(mLocation));
  }

  SoundMessageQueue mToMain{kSoundToMainQueueBytes};
  Context mContext{&mToMain};
  std::vector<std::unique_ptr<loctest::ScratchFolder>> mFolders;
  Ptr<ResourceConcreteLocation> mLocation;
  Symbol mLocationName;
};

// {failed, event mode} and the thread's end for each way the set-up goes.
TEST_F(AudioThreadFixture, InitCompleteSaysHowTheSetUpWent) {
  struct Case {
    const char* mName;
    bool mbMaster, mbStrings, mbFailCreate;
    bool mbFailed, mbEventSystem;
    int32_t mResult;
  };
  const Case cases[] = {
      {"both banks", true, true, false, false, true, 0},
      {"no banks", false, false, false, false, false, 0},
      {"no strings bank", true, false, false, false, false, 0},
      {"library not made", true, true, true, true, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    SoundLibraryControl::Reset();
    SoundLibraryControl::SetOutputMode(SoundLibraryControl::OutputMode::kNone);
    if (c.mbFailCreate) SoundLibraryControl::FailCall("Studio::System::create", FMOD_ERR_MEMORY, 1);
    if (c.mbMaster) AddBankLocation(c.mbStrings);
    Context context(&mToMain);
    ASSERT_TRUE(context.StartAudioThread());
    SoundMsgInitComplete init{true, true, true};
    ASSERT_TRUE(WaitForInitComplete(mToMain, &init));
    EXPECT_EQ(init.mbFailed, c.mbFailed);
    EXPECT_EQ(init.mbEventSystem, c.mbEventSystem);
    EXPECT_FALSE(init.mbBusesFromDescription);
    context.StopAudioThread();
    EXPECT_EQ(context.GetThreadResult(), c.mResult);
    EXPECT_EQ(context.mbEventSystem, c.mbEventSystem);
    // Failed or stopped, the library and the arena are let go.
    EXPECT_EQ(context.mpStudioSystem, nullptr);
    EXPECT_FALSE(FmodMemoryArena::IsInstalled());
    EXPECT_EQ(SoundLibraryControl::LiveSystems(), 0);
    if (c.mbEventSystem) {
      EXPECT_EQ(context.mMasterBankLocation, mLocationName);
      EXPECT_EQ(context.mStringsBankLocation, mLocationName);
    }
    if (mLocation) {
      Master()->RemoveChild(Symbol("Banks"), Ptr<ResourceLogicalLocation>(mLocation));
      mLocation = nullptr;
    }
  }
}

// The set-up builds the buses and reports each one before "InitComplete":
// the low-level tree without banks, the master bank's Studio buses with
// them. The stop drops them with the library.
// The audio thread's generator takes two draws of the main one: the later
// as its third word, the earlier as its fourth. Nothing here plays, so
// nothing draws from it before the check.
TEST_F(AudioThreadFixture, TheThreadsGeneratorIsSeededFromTwoMainDraws) {
  Random expected = Random::Global();
  const uint32_t first = expected.Next();
  const uint32_t second = expected.Next();
  ASSERT_TRUE(mContext.StartAudioThreadWith(Symbol(), Symbol()));
  mContext.StopAudioThread();
  EXPECT_EQ(mContext.mRandom.z, second);
  EXPECT_EQ(mContext.mRandom.w, first);
  EXPECT_EQ(Random::Global().w, expected.w);  // the main generator moved on by the two draws
}

// A capture's thread starts its generator alike on every run: from the
// same two main draws (the main generator has fixed seeds then), the
// clock taking no part.
TEST_F(AudioThreadFixture, ACapturesGeneratorStartsAlikeOnEveryRun) {
  SoundShim::WaveFileWriter writer;  // never opened: nothing is mixed here
  mContext.mpCaptureWriter = &writer;
  const Random main = Random::Global();
  Random started[2];
  for (Random& generator : started) {
    Random::Global() = main;
    ASSERT_TRUE(mContext.StartAudioThreadWith(Symbol(), Symbol()));
    mContext.StopAudioThread();
    generator = mContext.mRandom;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the clock moves on
  }
  mContext.mpCaptureWriter = nullptr;
  EXPECT_EQ(started[0].x, started[1].x);
  EXPECT_EQ(started[0].y, started[1].y);
  EXPECT_EQ(started[0].z, started[1].z);
  EXPECT_EQ(started[0].w, started[1].w);
}

TEST_F(AudioThreadFixture, TheSetUpReportsItsBusesBeforeInitComplete) {
  for (const bool banks : {false, true}) {
    SCOPED_TRACE(banks ? "event mode" : "low-level mode");
    SoundLibraryControl::Reset();
    SoundLibraryControl::SetOutputMode(SoundLibraryControl::OutputMode::kNone);
    if (banks) AddBankLocation(true);
    Context context(&mToMain);
    ASSERT_TRUE(context.StartAudioThread());
    SoundMsgInitComplete init{};
    std::vector<Symbol> buses;
    ASSERT_TRUE(WaitForInitComplete(mToMain, &init, &buses));
    EXPECT_EQ(init.mbEventSystem, banks);
    if (banks) {
      // The bank's two buses ("/" and "/SFX"), by their GUID keys.
      EXPECT_EQ(buses.size(), context.mGuidTables.mBusGuidMap.size());
      EXPECT_EQ(buses.size(), 2u);
    } else {
      std::vector<Symbol> expected;
      for (const char* name : {"ambient", "master", "music", "sfx", "voice"}) expected.push_back(Symbol(name));
      std::sort(buses.begin(), buses.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(buses, expected);
    }
    context.StopAudioThread();
    EXPECT_TRUE(context.mBuses.empty());
    EXPECT_EQ(context.mpMasterBus, nullptr);
    EXPECT_EQ(SoundLibraryControl::LiveChannelGroups(), 0);
    if (mLocation) {
      Master()->RemoveChild(Symbol("Banks"), Ptr<ResourceLogicalLocation>(mLocation));
      mLocation = nullptr;
    }
  }
}

// The set-up's calls in order, with the arguments the library relies on,
// and the banks read through the file hooks' "%llx/%llx" names.
TEST_F(AudioThreadFixture, TheSetUpCallsTheLibraryInOrderOverTheEngineHooks) {
  AddBankLocation(true);
  ASSERT_TRUE(mContext.StartAudioThread());
  SoundMsgInitComplete init{};
  ASSERT_TRUE(WaitForInitComplete(mToMain, &init));
  mContext.StopAudioThread();
  std::vector<std::string> calls;
  for (const SoundLibraryControl::JournalEntry& entry : SoundLibraryControl::Journal()) {
    const std::string call = entry.mObject + "::" + entry.mMethod;
    if (call == "Studio::System::create" || call == "Studio::System::initialize" || call == "System::setFileSystem" ||
        call == "System::setCallback" || call == "Studio::System::loadBankFile" || call == "Studio::System::release")
      calls.push_back(call + "(" + entry.mArguments + ")");
  }
  char master[64], strings[64];
  FmodFileSystem::FmodFileName(master, sizeof(master), mLocationName, Symbol("Master Bank.bank"));
  FmodFileSystem::FmodFileName(strings, sizeof(strings), mLocationName, Symbol("Master Bank.strings.bank"));
  ASSERT_GE(calls.size(), 6u) << ::testing::PrintToString(calls);
  EXPECT_NE(calls[0].find("Studio::System::create("), std::string::npos);
  EXPECT_NE(calls[0].find("10506"), std::string::npos) << calls[0];
  EXPECT_NE(calls[1].find("System::setFileSystem("), std::string::npos) << calls[1];
  EXPECT_NE(calls[2].find("System::setCallback("), std::string::npos) << calls[2];
  EXPECT_NE(calls[2].find("7"), std::string::npos) << calls[2];
  EXPECT_NE(calls[3].find("Studio::System::initialize(128"), std::string::npos) << calls[3];
  EXPECT_NE(calls[4].find(master), std::string::npos) << calls[4];
  EXPECT_NE(calls[5].find(strings), std::string::npos) << calls[5];
  EXPECT_NE(calls.back().find("Studio::System::release("), std::string::npos) << calls.back();
}

// "ShutdownTemporarily" lets the library go while the thread keeps looping;
// "RestartFromTemporaryShutdown" brings it and the banks back.
TEST_F(AudioThreadFixture, ATemporaryShutdownReleasesTheLibraryAndTheRestartRestoresIt) {
  AddBankLocation(true);
  ASSERT_TRUE(mContext.StartAudioThread());
  SoundMsgInitComplete init{};
  ASSERT_TRUE(WaitForInitComplete(mToMain, &init));
  ASSERT_TRUE(init.mbEventSystem);
  EXPECT_EQ(SoundLibraryControl::LiveSystems(), 1);
  for (int32_t round = 0; round < 2; ++round) {
    SoundQuery shutdown;
    SoundMsgTemporaryShutdown request{shutdown.GetCell()};
    ASSERT_TRUE(shutdown.Send(mContext.GetImmediateQueue(), &mContext.GetWakeEvent(),
                              SoundMessageKind::kShutdownTemporarily, &request, sizeof(request)));
    EXPECT_TRUE(shutdown.GetBool());
    EXPECT_EQ(SoundLibraryControl::LiveSystems(), 0);
    EXPECT_FALSE(FmodMemoryArena::IsInstalled());
    SoundQuery restart;
    request.mpReply = restart.GetCell();
    ASSERT_TRUE(restart.Send(mContext.GetImmediateQueue(), &mContext.GetWakeEvent(),
                             SoundMessageKind::kRestartFromTemporaryShutdown, &request, sizeof(request)));
    EXPECT_TRUE(restart.GetBool());
    EXPECT_EQ(SoundLibraryControl::LiveSystems(), 1);
    EXPECT_TRUE(FmodMemoryArena::IsInstalled());
  }
  mContext.StopAudioThread();
  EXPECT_EQ(mContext.GetThreadResult(), 0);
  EXPECT_FALSE(mContext.mbTemporarilyShutDown);
  EXPECT_TRUE(mContext.mbEventSystem);
  // Each restart loaded both banks again.
  EXPECT_EQ(SoundLibraryControl::JournalOf("loadBankFile").size(), 2u + 2u * 2u);
}

// A restart whose library cannot be made answers false and leaves the
// thread running without it; the stop still ends it cleanly.
TEST_F(AudioThreadFixture, AFailedRestartLeavesTheThreadRunningWithoutTheLibrary) {
  ASSERT_TRUE(mContext.StartAudioThreadWith(Symbol(), Symbol()));
  SoundMsgInitComplete init{};
  ASSERT_TRUE(WaitForInitComplete(mToMain, &init));
  EXPECT_FALSE(init.mbFailed);
  SoundQuery shutdown;
  SoundMsgTemporaryShutdown request{shutdown.GetCell()};
  ASSERT_TRUE(shutdown.Send(mContext.GetImmediateQueue(), &mContext.GetWakeEvent(),
                            SoundMessageKind::kShutdownTemporarily, &request, sizeof(request)));
  SoundLibraryControl::FailCall("Studio::System::initialize", FMOD_ERR_OUTPUT_INIT, 1);
  SoundQuery restart;
  request.mpReply = restart.GetCell();
  ASSERT_TRUE(restart.Send(mContext.GetImmediateQueue(), &mContext.GetWakeEvent(),
                           SoundMessageKind::kRestartFromTemporaryShutdown, &request, sizeof(request)));
  EXPECT_FALSE(restart.GetBool());
  EXPECT_EQ(SoundLibraryControl::LiveSystems(), 0);
  EXPECT_FALSE(FmodMemoryArena::IsInstalled());
  mContext.StopAudioThread();
  EXPECT_EQ(mContext.GetThreadResult(), 0);
}

// The output format is readable from the main thread while the library is
// up, and only then: none after a failed set-up, none while a temporary
// shutdown holds the library released, none once the thread has stopped.
TEST_F(AudioThreadFixture, TheOutputFormatIsPublishedWhileTheLibraryIsUp) {
  auto format = [&] { return std::make_pair(mContext.GetPublishedSampleRate(), mContext.GetPublishedSpeakerMode()); };
  const std::pair<int32_t, int32_t> none{0, 0}, stereo48k{48000, 3};
  SoundLibraryControl::FailCall("Studio::System::initialize", FMOD_ERR_OUTPUT_INIT, 1);
  ASSERT_TRUE(mContext.StartAudioThreadWith(Symbol(), Symbol()));
  SoundMsgInitComplete init{};
  ASSERT_TRUE(WaitForInitComplete(mToMain, &init));
  EXPECT_TRUE(init.mbFailed);
  EXPECT_EQ(format(), none);
  mContext.StopAudioThread();

  ASSERT_TRUE(mContext.StartAudioThreadWith(Symbol(), Symbol()));
  ASSERT_TRUE(WaitForInitComplete(mToMain, &init));
  EXPECT_FALSE(init.mbFailed);
  EXPECT_EQ(format(), stereo48k);
  for (const auto& [kind, expected] : {std::make_pair(SoundMessageKind::kShutdownTemporarily, none),
                                       std::make_pair(SoundMessageKind::kRestartFromTemporaryShutdown, stereo48k)}) {
    SoundQuery query;
    SoundMsgTemporaryShutdown request{query.GetCell()};
    ASSERT_TRUE(query.Send(mContext.GetImmediateQueue(), &mContext.GetWakeEvent(), kind, &request, sizeof(request)));
    EXPECT_TRUE(query.GetBool());
    EXPECT_EQ(format(), expected);
  }
  mContext.StopAudioThread();
  EXPECT_EQ(format(), none);
}

// The engine's start-up goes on with sound off when the library cannot be
// set up; a stop after either is harmless.
TEST_F(AudioThreadFixture, TheEngineStartsTheThreadOrGoesOnWithoutSound) {
  for (const bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "failing" : "working");
    if (fail) SoundLibraryControl::FailCall("Studio::System::initialize", FMOD_ERR_OUTPUT_INIT, 1);
    EXPECT_EQ(StartSoundLibrary(), !fail);
    EXPECT_EQ(IsSoundLibraryRunning(), !fail);
    EXPECT_EQ(GetAudioThreadContext() != nullptr, !fail);
    EXPECT_EQ(SoundLibraryControl::LiveSystems(), fail ? 0 : 1);
    StopSoundLibrary();
    EXPECT_FALSE(IsSoundLibraryRunning());
    EXPECT_EQ(SoundLibraryControl::LiveSystems(), 0);
    EXPECT_FALSE(FmodMemoryArena::IsInstalled());
  }
}

// A thread that does not come back to its loop (held here inside a
// "Synchronize") does not hold up the engine's stop: the stop gives up
// after its limit and the engine goes on; the thread, let go later, ends by
// itself, and the next stop frees what it used.
TEST_F(AudioThreadFixture, AStopGivesUpOnAThreadThatDoesNotEnd) {
  ASSERT_TRUE(StartSoundLibrary());
  Context* left = GetAudioThreadContext();
  ASSERT_NE(left, nullptr);
  SoundSynchronizeRequest hold;
  ASSERT_TRUE(hold.Send(left->GetImmediateQueue(), &left->GetWakeEvent()));
  // Let go after two seconds in any case: a stop without a limit waits until then.
  std::thread release([&hold] {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    hold.Open();
  });
  const auto start = std::chrono::steady_clock::now();
  const bool stopped = StopSoundLibrary(100);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(stopped);
  EXPECT_LT(waited, std::chrono::milliseconds(1500));
  EXPECT_FALSE(IsSoundLibraryRunning());
  release.join();
  // Kept alive until a stop finds it ended.
  for (int32_t i = 0; i < 500 && left->GetThreadResult() == 1; ++i) Thread::Sleep(10);
  EXPECT_EQ(left->GetThreadResult(), 0);
  EXPECT_TRUE(StopSoundLibrary());
  EXPECT_EQ(SoundLibraryControl::LiveSystems(), 0);
}

// A dialog bank registry's stand-in, lent to the audio thread.
class LentDialogNames : public DialogSoundNames {
 public:
  const String* FindDialogSoundName(Symbol, Symbol) const override { return nullptr; }
};

// A thread the stop left behind touches nothing once it comes back: neither
// the dialog names its owner lent it (gone here by then) nor the messages
// after the one that held it, and until the next start the file hooks
// answer without a resource location. The next stop lets its library go.
TEST_F(AudioThreadFixture, AThreadLeftBehindTouchesNothingWhenItComesBack) {
  AddBankLocation(true);
  auto names = std::make_unique<LentDialogNames>();
  ASSERT_TRUE(StartSoundLibraryThread(nullptr, nullptr, names.get()));
  Context* left = GetAudioThreadContext();
  ASSERT_NE(left, nullptr);
  SoundMsgInitComplete init{true, false, false};
  ASSERT_TRUE(WaitForInitComplete(*GetAudioToMainQueue(), &init));
  EXPECT_FALSE(init.mbFailed);
  SoundSynchronizeRequest hold;
  ASSERT_TRUE(hold.Send(left->GetImmediateQueue(), &left->GetWakeEvent()));
  // What the thread would take in this tick once let go: a dialog line (its
  // channel asks the lent names) and a preload (it opens a file).
  SoundMsgPlaySoundEventData line{};
  line.mChannelId = 7;
  line.mEventKind = 2;
  line.mBank = Symbol("Dialog.bank");
  line.mWave = Symbol("1.wav");
  SoundMsgPreloadSoundData preload{Symbol("Master Bank.bank"), mLocationName, 0};
  SoundMessageBuffer& frame = left->GetFrameQueue().GetWriteBuffer();
  ASSERT_TRUE(frame.Post(SoundMessageKind::kPlaySoundEventData, &line, sizeof line));
  ASSERT_TRUE(frame.Post(SoundMessageKind::kPreloadSoundData, &preload, sizeof preload));
  ASSERT_TRUE(left->GetFrameQueue().Flush());
  SoundLibraryControl::ClearJournal();

  EXPECT_FALSE(StopSoundLibrary(100));
  EXPECT_TRUE(left->IsLeftBehind());
  EXPECT_TRUE(IsFmodFileSystemClosed());
  char name[64];
  FmodFileSystem::FmodFileName(name, sizeof(name), mLocationName, Symbol("Master Bank.bank"));
  uint32_t size = 0;
  void* handle = nullptr;
  EXPECT_EQ(FmodFileSystem::Open(name, &size, &handle, nullptr), FMOD_ERR_FILE_NOTFOUND);
  names.reset();  // what the owner lent goes while the thread is still held

  hold.Open();
  for (int32_t i = 0; i < 500 && left->GetThreadResult() == 1; ++i) Thread::Sleep(10);
  EXPECT_EQ(left->GetThreadResult(), 0);
  EXPECT_TRUE(SoundLibraryControl::JournalOf("System::createSound").empty()) << "nothing after the hold ran";
  EXPECT_EQ(SoundLibraryControl::LiveSystems(), 1) << "its library waits for the next stop";
  EXPECT_TRUE(StopSoundLibrary());
  EXPECT_EQ(SoundLibraryControl::LiveSystems(), 0);
  EXPECT_FALSE(IsFmodFileSystemClosed());
}

// Capturing, each frame's step mixes exactly one engine frame (1,600 frames)
// into the WAV file before it returns; a file that cannot be made leaves the
// game without sound.
TEST_F(AudioThreadFixture, CapturingMixesOneEngineFramePerStep) {
  const std::string path = ::testing::TempDir() + "audio_thread_capture_" + std::to_string(getpid()) + ".wav";
  SoundLibraryControl::SetOutputMode(SoundLibraryControl::OutputMode::kAuto);
  ASSERT_TRUE(StartSoundLibrary(path.c_str()));
  EXPECT_EQ(SoundLibraryControl::GetOutputMode(), SoundLibraryControl::OutputMode::kOffline);
  for (int32_t frame = 1; frame <= 3; ++frame) {
    UpdateSoundLibrary();
    EXPECT_EQ(GetCapturedSoundFrames(), frame);
  }
  StopSoundLibrary();
  EXPECT_EQ(SoundLibraryControl::GetOutputMode(), SoundLibraryControl::OutputMode::kAuto);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::fseek(file, 0, SEEK_END);
  EXPECT_EQ(std::ftell(file), 44 + 3 * 1600 * 2 * 2);  // 16-bit stereo after the header
  std::fclose(file);
  std::remove(path.c_str());

  EXPECT_FALSE(StartSoundLibrary("/no such folder/capture.wav"));
  EXPECT_FALSE(IsSoundLibraryRunning());
}

TEST(AudioThreadErrorText, NamesTheCodeInHexadecimal) {
  EXPECT_STREQ(Context::FmodErrorText(46), "FMOD_ERR(0x0000002E)");
  EXPECT_STREQ(Context::FmodErrorText(-1), "FMOD_ERR(0xFFFFFFFF)");
}

}  // namespace AudioThreadTest
