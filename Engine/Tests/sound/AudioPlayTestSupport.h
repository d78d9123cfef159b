// A fixture that plays through the audio thread's state on the test's own
// thread, as the audio thread would: banks and sound files in a resource
// location, the sound library set up over the engine's memory arena and
// file hooks (manual clock, opens completed inside the update, offline
// mixing), messages posted into the two queues as the main thread posts
// them, and one step = the loader's tick, the queues, the audio tick, a
// mixed block and the Studio update.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Sound/SoundLibraryControl.h"
#include "Sound/StudioLibrary.h"
#include "SoundBankBuild.h"
#include "SoundDescription.h"
#include "SoundMeasure.h"
#include "SoundSynth.h"
#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"
#include "platform/base/Thread.h"
#include "resources/LocationTestSupport.h"
#include "resources/ResourceDirectory.h"
#include "sound/AudioBus.h"
#include "sound/AudioThread.h"
#include "sound/FmodFileSystem.h"
#include "sound/FmodGuidTables.h"
#include "sound/FmodMemoryArena.h"
#include "sound/SoundMessageKinds.h"
#include "sound/SoundMessagePayloads.h"
#include "types/EngineTypeRegistration.h"

namespace AudioPlayTest {

using SoundSystemInternal::AudioThread::Context;

// Banks and loose files every play test uses.
inline const char* const kDescription =
    "sound: tone wav tone 440 1.0 amp 0.5\n"
    "sound: hum wav tone 220 1.0 amp 0.5\n"
    "sound: line1 wav tone 330 0.6 amp 0.5\n"
    "bank: Master Bank\n"
    "bus: /SFX\n"
    "bus: /Voice\n"
    "bus: /Ambience\n"
    "bus: /Music\n"
    "event: /sfx/tone\n"
    "plays: tone\n"
    "output: /SFX\n"
    "event: /sfx/loop\n"
    "plays: hum\n"
    "oneshot: no\n"
    "output: /Ambience\n"
    "parameter: Wind 0 10 0\n"
    "event: /sfx/trigger\n"
    "plays: hum\n"
    "oneshot: no\n"
    "output: /SFX\n"
    "parameter: \"Stop Trigger\" 0 1 0 ends\n"
    "event: /dialog/line\n"
    "programmer: yes\n"
    "length: 2000\n"
    "output: /Voice\n"
    "snapshot: /Quiet\n"
    "level: /Music 0.25\n"
    "bank: Dialog\n"
    "line: guard_1 line1\n";

// The GUID key the main thread names an object by ("event:/sfx/tone").
inline Symbol KeyOf(const std::string& fullPath) {
  const SoundBank::Guid g = SoundBankBuild::MakeGuid(fullPath);
  FMOD_GUID id;
  id.Data1 = g.mData1;
  id.Data2 = g.mData2;
  id.Data3 = g.mData3;
  for (int i = 0; i < 8; ++i) id.Data4[i] = g.mData4[i];
  return FmodGuidTables::GuidKey(id);
}

// A channel record as the main thread sends it: report played on.
inline SoundChannelState Record(int32_t id) {
  SoundChannelState state(0);
  state.mChannelId = id;
  state.mbMusicChannel = true;
  return state;
}

struct Report {
  Symbol mKind;
  std::vector<uint8_t> mPayload;
  template <class Payload>
  Payload As() const {
    return ReadSoundPayload<Payload>(mPayload.data());
  }
};

// The dialog bank registry's answer: "guard_1" for wave "1.wav" of "Dialog.bank".
class TestDialogNames : public DialogSoundNames {
 public:
  const String* FindDialogSoundName(Symbol bank, Symbol wave) const override {
    if (wave == Symbol("1.wav") && (bank.GetCRC() == 0 || bank == Symbol("Dialog.bank"))) return &mName;
    return nullptr;
  }
  String mName{"guard_1"};
};

class AudioPlayFixture : public loctest::LocationTest {
 protected:
  void SetUp() override {
    Thread::GetThreadLocalData();
    SoundLibraryControl::Reset();
    SoundLibraryControl::SetClockMode(SoundLibraryControl::ClockMode::kManual);
    SoundLibraryControl::SetOpenMode(SoundLibraryControl::OpenMode::kDeterministic);
    SoundLibraryControl::SetOutputMode(SoundLibraryControl::OutputMode::kOffline);
    ResourceLogicalLocation::CreateMaster();
    ASSERT_NO_FATAL_FAILURE(WriteFiles());
    mContext = std::make_unique<Context>(&mToMain);
    mContext->mpDialogSoundNames = &mNames;
    mpAudio = mContext.get();
    if (!SetUpOnTestThread()) return;
    ASSERT_NO_FATAL_FAILURE(SetUpLibrary(*mContext));
    Reports();  // the "CreateBus" reports
  }
  // False: the fixture leaves the set-up to the audio thread (started by the
  // test), or sets up a context of its own.
  virtual bool SetUpOnTestThread() { return true; }

  // The library as a running audio thread drives it: the real clock, files
  // opened on the file thread, no output.
  static void UseRealTimeThread() {
    SoundLibraryControl::SetClockMode(SoundLibraryControl::ClockMode::kRealTime);
    SoundLibraryControl::SetOpenMode(SoundLibraryControl::OpenMode::kFileThread);
    SoundLibraryControl::SetOutputMode(SoundLibraryControl::OutputMode::kNone);
  }
  // The handle table, the object cache and the engine's types, which the
  // sound system's resources need; and their end.
  static void StartObjectServices() {
    HandleTable::CreateHandleTable();
    ObjectCacheManager::Create();
    RegisterEngineTypes();
  }
  static void StopObjectServices() {
    if (ObjectCacheManager* cache = ObjectCacheManager::Get()) cache->Shutdown();
    HandleTable::DestroyHandleTable();
  }

  // The library on `context` as the audio thread sets it up, on the manual
  // clock, with the master banks of the test location and their buses.
  void SetUpLibrary(Context& context) {
    context.UseManualClock(0);
    ASSERT_TRUE(context.InitializeFmodStudio());
    ASSERT_TRUE(context.LoadMasterBanks(mLocationName, mLocationName));
    context.mbEventSystem = true;
    context.mGuidTables.BuildGuidMaps(context.mpStudioSystem);
    context.mbStudioBuses = !context.mGuidTables.mBusGuidMap.empty();
    SoundSystemInternal::AudioThread::CreateBuses(context);
  }
  // What the audio thread does at its end, on a context set up here.
  static void ReleaseLibrary(Context& context) {
    context.mbEnding = true;
    context.StopChannelsAtOnce();
    SoundSystemInternal::AudioThread::DestroyBuses(context);
    context.mLoader.Shutdown();
    context.mGuidTables.Clear();
    context.ReleaseFmodStudio();
  }

  void TearDown() override {
    if (mContext && mContext->IsRunning()) {
      mContext->StopAudioThread();
      mContext.reset();
    }
    if (mContext) {
      ReleaseLibrary(*mContext);
      mContext.reset();
    }
    mpAudio = nullptr;
    EXPECT_FALSE(FmodMemoryArena::IsInstalled());
    EXPECT_EQ(SoundLibraryControl::LiveSystems(), 0);
    EXPECT_EQ(FmodFileSystem::OpenHandleCount(), 0);
    SoundLibraryControl::Reset();
    mLocation = nullptr;
    loctest::LocationTest::TearDown();
  }


 public:
  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen((mFolder.Path() + name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  static std::vector<uint8_t> Wave(const char* description, int64_t loopStart = -1, int64_t loopEnd = -1) {
    SoundDescription::Description parsed;
    std::string error;
    EXPECT_TRUE(SoundDescription::Parse(description, parsed, error)) << error;
    return SoundSynth::EncodeWave(SoundSynth::Make(parsed.mSounds.at(0)), loopStart, loopEnd);
  }
  void WriteFiles() {
    std::map<std::string, std::vector<uint8_t>> banks;
    std::string error;
    ASSERT_TRUE(SoundBankBuild::BuildText(kDescription, banks, error)) << error;
    for (const auto& [name, bytes] : banks) ASSERT_NO_FATAL_FAILURE(WriteFile(name, bytes));
    ASSERT_NO_FATAL_FAILURE(WriteFile("step.wav", Wave("sound: s wav tone 550 0.5 amp 0.5\n")));
    ASSERT_NO_FATAL_FAILURE(WriteFile("voice.wav", Wave("sound: v wav tone 660 0.6 amp 0.5\n")));
    // 1 s at 48 kHz, looping over its middle half.
    ASSERT_NO_FATAL_FAILURE(WriteFile("loop.wav", Wave("sound: l wav tone 880 1.0 amp 0.5\n", 12000, 35999)));
    // Preloads pick streams from 10,000 ms on.
    ASSERT_NO_FATAL_FAILURE(WriteFile("long10000.wav", Wave("sound: a wav silence 10.0 rate 8000\n")));
    ASSERT_NO_FATAL_FAILURE(WriteFile("long9999.wav", Wave("sound: b wav silence 9.999 rate 8000\n")));
    mLocationName = Symbol("<Sounds>/");
    mLocation = ResourceConcreteLocation_Directory::FindOrCreate(mLocationName, mFolder.Sub(""), false);
    ASSERT_TRUE(mLocation);
    Master()->AddChild(Symbol("Sounds"), 0, Ptr<ResourceLogicalLocation>(mLocation));
  }

  // --- Posting as the main thread -------------------------------------------------------------
  template <class Payload>
  void Post(Symbol kind, const Payload& payload) {
    ASSERT_TRUE(mpAudio->GetFrameQueue().GetWriteBuffer().Post(kind, &payload, sizeof payload));
  }
  template <class Payload>
  void PostImmediate(Symbol kind, const Payload& payload) {
    ASSERT_TRUE(mpAudio->GetImmediateQueue().GetWriteBuffer().Post(kind, &payload, sizeof payload));
  }
  void PlayEvent(int32_t id, const char* path, int32_t kind = 0, SoundChannelState state = SoundChannelState(0)) {
    SoundMsgPlaySoundEventData message{};
    message.mChannelId = id;
    message.mEventKey = KeyOf(path);
    message.mState.CopyFrom(state.mChannelId == -1 ? Record(id) : state);
    message.mEventKind = kind;
    Post(SoundMessageKind::kPlaySoundEventData, message);
  }
  void PlayDialogLine(int32_t id) {
    SoundMsgPlaySoundEventData message{};
    message.mChannelId = id;
    message.mEventKey = KeyOf("event:/dialog/line");
    message.mState.CopyFrom(Record(id));
    message.mEventKind = 2;
    message.mBank = Symbol("Dialog.bank");
    message.mWave = Symbol("1.wav");
    message.mLength = 0.6f;
    Post(SoundMessageKind::kPlaySoundEventData, message);
  }
  void PlaySound(int32_t id, const char* file, bool looped = false) {
    SoundMsgPlaySoundData message{};
    message.mChannelId = id;
    message.mName = Symbol(file);
    message.mLocation = mLocationName;
    message.mState.CopyFrom(Record(id));
    message.mState.mbLooping = looped;
    Post(SoundMessageKind::kPlaySoundData, message);
  }
  void Stop(int32_t id) { Post(SoundMessageKind::kStopChannel, SoundMsgStopChannel{id}); }
  void LoadDialogBank() {
    Post(SoundMessageKind::kLoadDialogSoundBank, SoundMsgDialogSoundBank{Symbol("Dialog.bank"), mLocationName});
  }

  // --- One audio-thread iteration, then `seconds` of time -----------------------------------------
  // Mixes the time offline when `mix` is given (appended, interleaved stereo).
  void Step(double seconds = 0.1, std::vector<float>* mix = nullptr) {
    mpAudio->mLoader.Tick();
    mpAudio->GetImmediateQueue().Flush();
    mpAudio->GetFrameQueue().Flush();
    mpAudio->GetWakeEvent().Set();
    mpAudio->AudioThreadTick();
    const uint32_t frames = static_cast<uint32_t>(seconds * 48000.0 + 0.5);
    std::vector<float> block(size_t(frames) * 2, 0.0f);
    if (frames > 0) {
      ASSERT_TRUE(SoundLibraryControl::RenderOffline(mpAudio->mpLowLevelSystem, block.data(), frames));
    }
    if (mix != nullptr) mix->insert(mix->end(), block.begin(), block.end());
    mpAudio->mpStudioSystem->update();
    mpAudio->AdvanceManualClock(seconds);
  }
  // RMS in dB of the left channel of a step's mix.
  double StepLevel(double seconds = 0.1) {
    std::vector<float> mix;
    Step(seconds, &mix);
    const std::vector<float> left = SoundMeasure::Channel(mix, 2, 0);
    return SoundMeasure::RmsDb(left.data(), left.size());
  }

  // --- Reports to the main thread ---------------------------------------------------------------------
  std::vector<Report> Reports() {
    std::vector<Report> reports;
    for (int pass = 0; pass < 2; ++pass) {
      if (const SoundMessageBuffer* buffer = mToMain.Take()) {
        Symbol kind;
        const uint8_t* cursor = nullptr;
        while (buffer->NextMessage(kind, cursor)) {
          const uint32_t size = SoundMessageBuffer::PayloadSize(cursor);
          reports.push_back({kind, std::vector<uint8_t>(cursor, cursor + size)});
        }
      }
      mContext->FlushToMain();
    }
    mReports.insert(mReports.end(), reports.begin(), reports.end());
    return reports;
  }
  // Every "ChannelPlayed" {id, played} and "ChannelStopped" id seen so far.
  int32_t PlayedCount(int32_t id, bool played) {
    Reports();
    int32_t n = 0;
    for (const Report& r : mReports) {
      if (r.mKind == SoundMessageKind::kChannelPlayed && r.As<SoundMsgChannelPlayed>().mChannelId == id &&
          r.As<SoundMsgChannelPlayed>().mbPlayed == played)
        ++n;
    }
    return n;
  }
  int32_t StoppedCount(int32_t id) {
    Reports();
    int32_t n = 0;
    for (const Report& r : mReports) {
      if (r.mKind == SoundMessageKind::kChannelStopped && r.As<SoundMsgChannelStopped>().mChannelId == id) ++n;
    }
    return n;
  }

  loctest::ScratchFolder mFolder;
  SoundMessageQueue mToMain{kSoundToMainQueueBytes};
  TestDialogNames mNames;
  std::unique_ptr<Context> mContext;
  Context* mpAudio = nullptr;  // the context the posts and steps go to: mContext unless a test says otherwise
  Ptr<ResourceConcreteLocation> mLocation;
  Symbol mLocationName;
  std::vector<Report> mReports;
};

}  // namespace AudioPlayTest
