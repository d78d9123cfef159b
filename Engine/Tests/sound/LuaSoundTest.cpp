// The sound script functions driven from Lua against a detached sound system
// (the test answers as the audio thread): their groups and order, what each
// play function hands the system, the waiting variants going on when their
// sound ends or fails to play, the channel functions, the event banks'
// owner, the event data of a script's GUID text, and bad input.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "animation/playback/PlaybackController.h"
#include "handles/HandleObjectInfo.h"
#include "handles/ObjectCacheManager.h"
#include "platform/base/Console.h"
#include "platform/base/Thread.h"
#include "scene/SceneTestSupport.h"
#include "script/ScriptFunctionGroups.h"
#include "sound/SoundData.h"
#include "sound/SoundEventData.h"
#include "sound/SoundSystemTestSupport.h"
#include "types/EngineTypeRegistration.h"

namespace {

using soundtest::Message;
using soundtest::OfKind;
namespace Kind = SoundMessageKind;
using PC = PlaybackController;

class LuaSoundTest : public soundtest::DetachedSoundFixture<scenetest::SceneFixture> {
 protected:
  void SetUp() override {
    DetachedSoundFixture::SetUp();
    ConsoleBase::SetEngineConsole(&mConsole);
    Sound("a.wav", 2.0f);
    Sound("b.wav", 2.0f);
  }
  void TearDown() override {
    DetachedSoundFixture::TearDown();
    ConsoleBase::SetEngineConsole(nullptr);
  }
  void Sound(const char* name, float length) {
    auto* data = new SoundData(Symbol(name), nullptr);
    data->SetLength(length);
    Cache().AddObject(ResourceAddress(Symbol(name)), data, GetTypeDescription<SoundData>());
  }
  static std::string Eval(const std::string& expression) {
    DCArray<String> results = ScriptManager::DoString(String(("return " + expression).c_str()));
    return results.GetSize() == 1 ? std::string(results[0].c_str()) : "<" + std::to_string(results.GetSize()) + ">";
  }
  // Runs text; true when a script error was reported.
  bool Reports(const std::string& text) {
    mConsole.SetChannel("Render");
    Run(text.c_str());
    return mConsole.GetChannel() && std::strcmp(mConsole.GetChannel(), "ScriptError") == 0;
  }
  SoundSystem::Implementation& Impl() { return mSound->Impl(); }
  // The newest scheduled playback's holder.
  const SoundSystem::Implementation::Source* Newest() {
    const auto all = mSound->Scheduled();
    return all.empty() ? nullptr : all.back();
  }
  // One frame; the channel ids of the "PlaySoundData" it sent, with their report flags.
  std::vector<std::pair<int32_t, bool>> FramePlays() {
    std::vector<std::pair<int32_t, bool>> plays;
    for (const Message& m : OfKind(mSound->Frame(), Kind::kPlaySoundData)) {
      const auto play = m.As<SoundMsgPlaySoundData>();
      plays.emplace_back(play.mChannelId, play.mState.mbMusicChannel);
    }
    return plays;
  }
  void Played(int32_t channel, bool played) {
    const SoundMsgChannelPlayed report{channel, played};
    mSound->Reply(Kind::kChannelPlayed, &report, sizeof report);
    mSound->Frame();
  }
  void Stopped(int32_t channel) {
    const SoundMsgChannelStopped report{channel, false};
    mSound->Reply(Kind::kChannelStopped, &report, sizeof report);
    mSound->Frame();
  }
  static void Time(float seconds) { PC::UpdateAll(seconds, seconds); }
  // The fixture's scene in the scene list (the bottom scene) while it lives.
  struct ListedScene {
    explicit ListedScene(Scene& scene) : mScene(scene) { Scene::GetSceneList().InsertBefore(nullptr, &mScene); }
    ~ListedScene() { Scene::GetSceneList().Remove(&mScene); }
    ListedScene(const ListedScene&) = delete;
    ListedScene& operator=(const ListedScene&) = delete;
    Scene& mScene;
  };

  ConsoleBase mConsole;
};

std::vector<std::string> Names(const ScriptFunctionGroup& group) {
  std::vector<std::string> names;
  for (const ScriptFunctionRegistration* r = group.GetFirst(); r; r = r->mpNext) names.emplace_back(r->mpName);
  return names;
}

TEST_F(LuaSoundTest, TheFunctionsAreGlobalsInTheirGroupsAndOrder) {
  const std::vector<std::vector<std::string>> groups = {
      {"SoundDebugDumpMessageQueueStatistics", "SoundLoadEventBank", "SoundUnloadEventBank", "SoundPlayEventByGuid",
       "SoundPlayEventByGuidAndWait", "SoundPlayEventByName", "SoundPlayEventByNameAndWait",
       "SoundStartMusicDriftForSceneChange"},
      {"SoundSystemCreateBuses", "SoundSystemActivateAdvancedFeatures"},
      {"SoundPlay", "SoundPlayNoReturn", "SoundPlayAndWait", "SoundSetPitch", "SoundStopWithCoda", "SoundGetRawTime",
       "SoundRawSetTime", "SoundRawAdjustTime"},
      {"AudioPlay", "AudioPlayAndWait", "VoicePlay", "VoicePlayAndWait", "GetVoiceLength"},
  };
  EXPECT_EQ(Names(ScriptFunctionGroups::gSoundDiagnostics), groups[0]);
  EXPECT_EQ(Names(ScriptFunctionGroups::gSoundSystemSetup), groups[1]);
  EXPECT_EQ(Names(ScriptFunctionGroups::gSounds), groups[2]);
  EXPECT_EQ(Names(ScriptFunctionGroups::gAudio), groups[3]);
  for (const auto& group : groups) {
    for (const std::string& name : group) EXPECT_EQ(Eval("type(" + name + ")"), "function") << name;
  }
}

// What each play function hands the system: volume (the controller's
// contribution), fade-in, stream choice, name, the voice flag and the scene
// (the bottom one for the Sound family, none for Audio and Voice).
TEST_F(LuaSoundTest, PlayFunctionsPassTheirArguments) {
  const ListedScene listed(mScene);
  const struct {
    const char* mpLua;
    float mVolume;
    int8_t mStream;
    const char* mpName;
    bool mbVoice;
    bool mbFading;
    bool mbInScene;
  } rows[] = {
      {"SoundPlay('a')", 1.0f, 0, "", false, false, true},
      {"SoundPlay('a', nil)", 1.0f, 0, "", false, false, true},
      {"SoundPlay('a', 'loud', 'slow')", 1.0f, 0, "", false, false, true},
      {"SoundPlay('a', '0.5', '2')", 1.0f, 0, "", false, false, true},
      {"SoundPlay('a.wav', 0.5, 2)", 0.5f, 0, "", false, true, true},
      {"SoundPlay('a', nil, nil, nil, true, 'theme')", 1.0f, 1, "theme", false, false, true},
      {"SoundPlay('a', 0.25, 0, nil, false)", 0.25f, 0, "", false, false, true},
      {"AudioPlay('a')", 1.0f, -1, "", false, false, false},
      {"AudioPlay('a', nil)", 1.0f, -1, "", false, false, false},
      {"AudioPlay('a', 0.25, 1)", 0.25f, -1, "", false, true, false},
      {"AudioPlay('a', '0.5', '2')", 0.5f, -1, "", false, true, false},
      {"VoicePlay('a', 0.5, true)", 0.5f, -1, "", true, false, false},
      {"VoicePlay('a', nil, false)", 1.0f, -1, "", false, false, false},
      {"VoicePlay('a', 1, 5)", 1.0f, -1, "", true, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.mpLua);
    Run((std::string("c = ") + row.mpLua).c_str());
    ASSERT_EQ(Eval("type(c)"), "table");
    const auto* source = Newest();
    ASSERT_TRUE(source);
    PC* controller = source->mpController.get();
    EXPECT_EQ(controller->GetScene(), row.mbInScene ? &mScene : nullptr);
    EXPECT_EQ(source->mResource.GetObjectName(), Symbol("a.wav"));
    EXPECT_FLOAT_EQ(row.mbFading ? controller->mFadeTo : controller->mContribution, row.mVolume);
    EXPECT_EQ(source->mStream, row.mStream);
    EXPECT_EQ(source->mName, Symbol(row.mpName));
    EXPECT_EQ(controller->HasFlag(PC::eVoice), row.mbVoice);
    EXPECT_EQ(controller->mFadeDuration > 0.0f, row.mbFading);
    EXPECT_EQ(Eval("ControllerGetLength(c)"), "2");
    Run("ControllerKill(c); c = nil");
  }
  // An event's volume and fade-in are numbers only: numeric text keeps the defaults.
  const struct {
    const char* mpLua;
    bool mbNumbers;
  } events[] = {{"SoundPlayEventByGuid('{e}', '0.5', '2')", false}, {"SoundPlayEventByGuid('{e}', 0.5, 2)", true}};
  for (const auto& [lua, numbers] : events) {
    SCOPED_TRACE(lua);
    Run((std::string("c = ") + lua).c_str());
    ASSERT_EQ(Eval("type(c)"), "table");
    PC* controller = Newest()->mpController.get();
    EXPECT_FLOAT_EQ(numbers ? controller->mFadeTo : controller->mContribution, numbers ? 0.5f : 1.0f);
    EXPECT_EQ(controller->mFadeDuration > 0.0f, numbers);
    Run("ControllerKill(c); c = nil");
  }
  // A sound's stored stream setting is not what a play without the flag changes.
  EXPECT_FALSE(Handle<SoundData>(Cache().GetHandleObjectInfo(ResourceAddress(Symbol("a.wav")),
                                                             GetTypeDescription<SoundData>()))->GetStream());

  const size_t before = mSound->Scheduled().size();
  EXPECT_EQ(Eval("select('#', SoundPlayNoReturn('a'))"), "0");
  EXPECT_EQ(mSound->Scheduled().size(), before + 1) << "played all the same";
  for (const char* missing : {"SoundPlay('missing')", "AudioPlay('missing')", "VoicePlay('missing')",
                              "SoundPlay()", "AudioPlay({})", "SoundPlayEventByGuid('')", "SoundPlayEventByName('x')"}) {
    EXPECT_EQ(Eval(std::string("tostring(") + missing + ")"), "nil") << missing;
  }
  EXPECT_EQ(mSound->Scheduled().size(), before + 1);
  for (const char* any : {"GetVoiceLength()", "GetVoiceLength('a')", "GetVoiceLength(12, true)"}) {
    EXPECT_EQ(Eval(any), "0") << any;
  }
}

// A waiting script goes on when its sound ends, when the audio thread reports
// it did not play, when its channel stops before it reported, and when the
// channel never starts.
TEST_F(LuaSoundTest, WaitingScriptsGoOnWhenTheSoundEndsOrFails) {
  Run(R"LUA(
    ThreadStart(function() SoundPlayAndWait('a'); ended = true end)
    ThreadStart(function() AudioPlayAndWait('b', 0.5); refused = true end)
    ThreadStart(function() VoicePlayAndWait('a'); stopped = true end)
    ThreadStart(function() SoundPlayAndWait('missing'); missing = true end)
  )LUA");
  EXPECT_EQ(Eval("tostring(missing)"), "true") << "nothing played: no wait";
  Time(0.0f);
  const auto plays = FramePlays();
  ASSERT_EQ(plays.size(), 3u);
  for (const auto& [id, reports] : plays) EXPECT_TRUE(reports) << "a waited play asks for its report";
  EXPECT_EQ(Impl().mPlayReports.GetCount(), 3);

  Played(plays[0].first, true);
  Played(plays[1].first, false);
  EXPECT_EQ(Eval("tostring(refused)"), "true");
  EXPECT_EQ(Eval("tostring(ended)"), "nil");
  Stopped(plays[2].first);
  EXPECT_EQ(Eval("tostring(stopped)"), "true");
  EXPECT_EQ(Eval("tostring(ended)"), "nil") << "it played: it ends with its controller";
  EXPECT_EQ(Impl().mPlayReports.GetCount(), 0);
  for (int i = 0; i < 15; ++i) Time(0.2f);
  EXPECT_EQ(Eval("tostring(ended)"), "true");

  // A channel whose sound is gone by its first frame never reaches the audio thread.
  Run("ThreadStart(function() SoundPlayAndWait('b'); never_started = true end)");
  Time(0.0f);
  HandleObjectInfo* b = HandleBase(Cache().GetHandleObjectInfo(ResourceAddress(Symbol("b.wav")),
                                                               GetTypeDescription<SoundData>())).GetHandleObjectInfo();
  ASSERT_TRUE(b && b->Unload());
  EXPECT_TRUE(FramePlays().empty());
  EXPECT_EQ(Eval("tostring(never_started)"), "true");

  // Plays without a wait ask for nothing.
  Run("c = SoundPlay('a')");
  const auto unwaited = FramePlays();
  ASSERT_EQ(unwaited.size(), 1u);
  EXPECT_FALSE(unwaited[0].second);
}

TEST_F(LuaSoundTest, WaitingOutsideAScriptThreadIsAnErrorAfterThePlay) {
  const size_t before = mSound->Scheduled().size();
  for (const char* text : {"SoundPlayAndWait('a')", "AudioPlayAndWait('a')", "VoicePlayAndWait('a')"}) {
    ASSERT_NE(luaL_dostring(L, text), LUA_OK) << text;
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("attempt to yield from outside a coroutine"), std::string::npos);
    lua_settop(L, 0);
  }
  EXPECT_EQ(mSound->Scheduled().size(), before + 3) << "the sounds started";
  EXPECT_EQ(luaL_dostring(L, "AudioPlayAndWait('missing')"), LUA_OK) << "nothing played: nothing to wait for";
}

// The channel functions reach the playback behind a controller; anything
// else does nothing (a script object of another type is a script error).
TEST_F(LuaSoundTest, ChannelFunctionsSteerTheControllersPlayback) {
  Run("c = SoundPlay('a')");
  const auto* source = Newest();
  ASSERT_TRUE(source);
  Run("SoundSetPitch(c, 1.5); SoundRawSetTime(c, 3)");
  EXPECT_FLOAT_EQ(source->mPitch, 1.5f);
  EXPECT_FLOAT_EQ(source->mSeekTime, 3.0f);
  EXPECT_EQ(Eval("SoundGetRawTime(c)"), "0") << "no audio thread to ask";
  Run("SoundRawAdjustTime(c, -1)");
  EXPECT_FLOAT_EQ(source->mSeekTime, -1.0f) << "the answer 0 minus 1";
  for (const char* nothing : {"SoundGetRawTime()", "SoundGetRawTime(nil)", "SoundGetRawTime(ControllerFind('none'))"}) {
    EXPECT_EQ(Eval(nothing), "0") << nothing;
  }
  EXPECT_FALSE(Reports("SoundSetPitch(nil, 2); SoundStopWithCoda(); SoundRawSetTime(nil, 1)"));
  EXPECT_TRUE(Reports("SoundSetPitch(SymbolCompare, 2)"));
  EXPECT_FLOAT_EQ(source->mPitch, 1.5f);

  Run("SoundStopWithCoda(c)");
  EXPECT_TRUE(OfKind(mSound->Frame(), Kind::kPlaySoundData).empty()) << "stopped before it was sent";
  EXPECT_TRUE(mSound->Scheduled().empty());
}

// SoundGetRawTime asks the audio thread (here the test, answering 3 s);
// SoundRawAdjustTime moves from that answer: -1 at 3 s sets 2 s.
TEST_F(LuaSoundTest, RawTimeIsAskedAndAdjustedFromTheAnswer) {
  Run("c = SoundPlay('a')");
  Time(0.0f);
  ASSERT_EQ(FramePlays().size(), 1u);
  const auto* source = Newest();
  ASSERT_TRUE(source);
  std::atomic<bool> done{false};
  std::atomic<int32_t> asked{0};
  std::thread audio([&] {
    while (!done.load()) {
      const SoundMessageBuffer* buffer = mSound->ImmediateQueue().Take();
      if (!buffer) {
        Thread::Sleep(1);
        continue;
      }
      for (const Message& m : soundtest::Read(*buffer)) {
        if (m.mKind != Kind::kChannelTimelinePosition) continue;
        ++asked;
        m.As<SoundMsgChannelTimelinePosition>().mpReply->AnswerFloat(3.0f);
      }
    }
  });
  Impl().mbAttached = true;  // the queries go out: the test's thread answers them
  Run("t = SoundGetRawTime(c); SoundRawAdjustTime(c, -1)");
  Impl().mbAttached = false;
  done = true;
  audio.join();
  EXPECT_EQ(asked.load(), 2);
  EXPECT_EQ(Eval("t"), "3");
  EXPECT_FLOAT_EQ(source->mSeekTime, 2.0f);
  bool sent = false;
  for (const Message& m : OfKind(mSound->Frame(), Kind::kChangeChannelParameter)) {
    const auto change = m.As<SoundMsgChangeChannelParameter>();
    if (change.mParameter == 1) sent = change.mValue == 2.0f;
  }
  EXPECT_TRUE(sent) << "the channel's time goes to 2 s";
}

TEST_F(LuaSoundTest, EventBanksAreRequestedForTheScriptOwner) {
  Run("SoundLoadEventBank('Music'); SoundLoadEventBank(''); SoundLoadEventBank({})");
  ASSERT_EQ(Impl().mBankLoadRequests.size(), 1u);
  EXPECT_EQ(Impl().mBankLoadRequests.begin()->first, Symbol("Script"));
  EXPECT_EQ(Impl().mBankLoadRequests.begin()->second, std::set<Symbol>{Symbol("Music")});
  Run("SoundUnloadEventBank('Music')");
  EXPECT_EQ(Impl().mBankUnloadRequests.at(Symbol("Script")), std::set<Symbol>{Symbol("Music")});
  Run("SoundDebugDumpMessageQueueStatistics(1); SoundSystemActivateAdvancedFeatures(true)");
  Run("SoundStartMusicDriftForSceneChange('nowhere'); SoundSystemCreateBuses('nobody')");
}

// A script asks for the music of an agent's scene to drift across the
// coming scene change; other scenes' music is left as it is.
TEST_F(LuaSoundTest, MusicDriftIsAskedForTheGivenScene) {
  const ListedScene listed(mScene);
  Ptr<Agent> band = MakeAgent("Band");
  auto& records = Impl().mSceneMusic.mRecords;
  records.emplace_back(mScene);
  records.emplace_back();
  records.back().mSceneName = Symbol("hall");
  Run("SoundStartMusicDriftForSceneChange(AgentFind('Band'))");
  EXPECT_TRUE(records[0].mbDrift);
  EXPECT_FALSE(records[1].mbDrift);
  records.clear();
}

// The event data a script's GUID text makes lives while its controller
// does; data someone else made keeps its own rule.
TEST_F(LuaSoundTest, ScriptEventDataIsReleasedWithItsController) {
  const char* kOnce = "{11111111-2222-3333-4444-555555555555}";
  const char* kKept = "{99999999-2222-3333-4444-555555555555}";
  Handle<SoundEventData> kept = GetSoundEventDataHandle(Symbol(kKept));
  Run((std::string("once = SoundPlayEventByGuid('") + kOnce + "', 0.5); kept = SoundPlayEventByGuid('" + kKept +
       "')").c_str());
  ASSERT_EQ(Eval("type(once)"), "table");
  ASSERT_EQ(Eval("type(kept)"), "table");
  HandleBase once = Cache().GetHandleObjectInfo(ResourceAddress(Symbol(kOnce)), GetTypeDescription<SoundEventData>());
  HandleObjectInfo* record = once.GetHandleObjectInfo();
  ASSERT_TRUE(record && record->mpObject);
  EXPECT_EQ(Newest()->mKind, SoundSystem::eAudioResource_SoundEventData);
  EXPECT_FALSE(record->HasFlags(HandleObjectInfo::eFlag_NonPurgable));
  EXPECT_EQ(record->GetLockCount(), 1) << "held while it plays";
  EXPECT_TRUE(kept.GetHandleObjectInfo()->HasFlags(HandleObjectInfo::eFlag_NonPurgable));
  EXPECT_EQ(kept.GetHandleObjectInfo()->GetLockCount(), 0);

  Run("ControllerKill(once); once = nil; collectgarbage(); collectgarbage()");
  mSound->Frame();
  PC::DeleteReleased();
  EXPECT_EQ(record->GetLockCount(), 0) << "its last holder let it go";
  EXPECT_FALSE(record->HasFlags(HandleObjectInfo::eFlag_NonPurgable));
}

TEST_F(LuaSoundTest, ADisabledSystemPlaysNothing) {
  mSound.reset();
  mSound = std::make_unique<soundtest::DetachedSoundSystem>(false, true);
  for (const char* text : {"SoundPlay('a')", "AudioPlay('a')", "VoicePlay('a', 1, true)",
                           "SoundPlayEventByGuid('{11111111-2222-3333-4444-555555555555}')"}) {
    EXPECT_EQ(Eval(std::string("tostring(") + text + ")"), "nil") << text;
  }
  Run("ThreadStart(function() SoundPlayAndWait('a'); went_on = true end)");
  EXPECT_EQ(Eval("tostring(went_on)"), "true");
  mSound.reset();
  EXPECT_EQ(Eval("tostring(SoundPlay('a'))"), "nil") << "no system at all";
  EXPECT_EQ(Eval("SoundGetRawTime(nil)"), "0");
}

}  // namespace
