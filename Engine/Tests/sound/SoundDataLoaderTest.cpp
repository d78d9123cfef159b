// The sound data loader: sounds opened once and counted, cached while
// nobody holds them, evicted above 74 MiB of the library's memory (ten a
// tick unless an allocation failed), released later while still opening,
// preloaded ahead of time; and the Studio banks kept per user.
#include <gtest/gtest.h>

#include "AudioPlayTestSupport.h"
#include "Sound/SoundCore.h"
#include "sound/AudioEventChannel.h"
#include "sound/SoundDataLoader.h"

namespace AudioPlayTest {

using SoundSystemInternal::AudioThread::SoundDataKey;
using SoundSystemInternal::AudioThread::SoundDataLoader;

class Loader : public AudioPlayFixture {
 protected:
  SoundDataLoader& L() { return mContext->mLoader; }
  SoundDataKey Key(const char* file) { return {Symbol(file), mLocationName, 0}; }
  int32_t State(const char* file) {
    const SoundDataLoader::SoundEntry* entry = L().FindEntry(Key(file));
    return entry != nullptr ? entry->mState.load() : -1;
  }
  size_t Opens() { return SoundLibraryControl::JournalOf("System::createSound").size(); }
  void Update() { mContext->mpStudioSystem->update(); }
};

TEST_F(Loader, ASoundOpensOnceAndIsCountedPerHolder) {
  L().Request(Key("step.wav"), SoundDataLoader::kSample, false);
  EXPECT_EQ(L().GetSound(Key("step.wav"), false), nullptr);  // still opening
  EXPECT_EQ(State("step.wav"), SoundDataLoader::kOpening);
  Update();
  EXPECT_NE(L().GetSound(Key("step.wav"), false), nullptr);
  L().Request(Key("step.wav"), SoundDataLoader::kStream, false);
  L().Request(Key("step.wav"), SoundDataLoader::kPreloadSample, false);
  EXPECT_EQ(Opens(), 1u);
  EXPECT_EQ(L().FindEntry(Key("step.wav"))->mRefCount, 2);
  const auto& opened = SoundLibraryControl::JournalOf("System::createSound");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].mArguments.find("0x0a01020a"), std::string::npos) << opened[0].mArguments;

  // Released without "now": cached until memory is short; with "now": gone.
  L().Release(Key("step.wav"), false);
  L().Release(Key("step.wav"), false);
  L().Tick();
  EXPECT_EQ(State("step.wav"), SoundDataLoader::kReady);
  L().Request(Key("step.wav"), SoundDataLoader::kSample, false);
  L().Release(Key("step.wav"), true);
  L().Tick();
  EXPECT_EQ(L().FindEntry(Key("step.wav")), nullptr);
  EXPECT_EQ(SoundLibraryControl::LiveSounds(), 0);
}

TEST_F(Loader, AReleaseWhileOpeningWaitsAndARequestRevivesIt) {
  L().Request(Key("voice.wav"), SoundDataLoader::kSample, false);
  L().Release(Key("voice.wav"), true);
  EXPECT_EQ(State("voice.wav"), SoundDataLoader::kReleasePending);
  EXPECT_EQ(L().GetReleasePending().size(), 1u);
  // Asked for again before the open ended: no second open.
  L().Request(Key("voice.wav"), SoundDataLoader::kSample, false);
  EXPECT_EQ(State("voice.wav"), SoundDataLoader::kOpening);
  EXPECT_TRUE(L().GetReleasePending().empty());
  Update();
  EXPECT_EQ(State("voice.wav"), SoundDataLoader::kReady);
  EXPECT_EQ(Opens(), 1u);
  // Released while opening and left so: the tick releases it once opened.
  L().Release(Key("voice.wav"), true);
  L().Request(Key("step.wav"), SoundDataLoader::kSample, false);
  L().Release(Key("step.wav"), true);
  ASSERT_EQ(State("step.wav"), SoundDataLoader::kReleasePending);
  Update();
  L().Tick();
  EXPECT_EQ(L().FindEntry(Key("step.wav")), nullptr);
  EXPECT_EQ(SoundLibraryControl::LiveSounds(), 0);
}

// The end of an open never waits out "not ready": the sub-sounds are asked
// for again at later ticks. An open that ends while its release waits, and
// whose sound is then asked for again, is finished by the tick as well.
TEST_F(Loader, NotReadyAtTheEndOfAnOpenIsAskedForAgainAtLaterTicks) {
  constexpr int32_t kStaysNotReady = 1000000;
  SoundLibraryControl::AnswerNotReady("Sound::getNumSubSounds", kStaysNotReady);
  L().Request(Key("step.wav"), SoundDataLoader::kSample, false);
  Update();  // the open ends
  for (int i = 0; i < 3; ++i) L().Tick();
  EXPECT_EQ(State("step.wav"), SoundDataLoader::kOpening);
  EXPECT_EQ(L().GetSound(Key("step.wav"), false), nullptr);
  SoundLibraryControl::ClearFailures();
  L().Tick();
  EXPECT_EQ(State("step.wav"), SoundDataLoader::kReady);
  EXPECT_NE(L().GetSound(Key("step.wav"), false), nullptr);

  L().Request(Key("voice.wav"), SoundDataLoader::kSample, false);
  L().Release(Key("voice.wav"), true);
  ASSERT_EQ(State("voice.wav"), SoundDataLoader::kReleasePending);
  Update();  // the open ends; the waiting release keeps its callback out
  L().Request(Key("voice.wav"), SoundDataLoader::kSample, false);
  L().Tick();
  EXPECT_EQ(State("voice.wav"), SoundDataLoader::kReady);
  EXPECT_NE(L().GetSound(Key("voice.wav"), false), nullptr);
  EXPECT_EQ(Opens(), 2u) << "neither opened twice";
}

// Above 74 MiB of the library's memory: the unreferenced sounds go from the
// front of the idle queue, ten a tick; referenced ones keep their place.
TEST_F(Loader, EvictionAbove74MiBTakesTenATickUnlessAnAllocationFailed) {
  // Thirteen unreferenced entries (their files are missing: failed entries
  // are cached like any other) and one referenced sound.
  std::vector<SoundDataKey> keys;
  for (int i = 0; i < 13; ++i) keys.push_back(Key(("missing" + std::to_string(i) + ".wav").c_str()));
  auto fill = [&] {
    for (const SoundDataKey& key : keys) L().Request(key, SoundDataLoader::kPreloadSample, false);
    Update();
    L().Tick();
  };
  fill();
  L().Request(Key("step.wav"), SoundDataLoader::kSample, false);  // referenced: never evicted
  Update();
  ASSERT_EQ(L().GetSoundCount(), 14u);
  int32_t now = 0;
  FMOD_Memory_GetStats(&now, nullptr, false);
  const uint32_t ballastBytes = uint32_t(SoundDataLoader::kEvictionThreshold - now + 4096);
  void* ballast = SoundCore::Alloc(ballastBytes, FMOD_MEMORY_NORMAL, "test");
  ASSERT_NE(ballast, nullptr);
  FmodMemoryArena::TakeAllocationFailed();
  L().Tick();
  EXPECT_EQ(L().GetSoundCount(), 4u);  // 10 of the 13 went, from the front
  EXPECT_EQ(L().GetIdleQueue().front(), keys[10]);
  L().Tick();
  EXPECT_EQ(L().GetSoundCount(), 1u);
  EXPECT_NE(L().FindEntry(Key("step.wav")), nullptr);
  EXPECT_EQ(L().GetIdleQueue().size(), 1u);

  // After a failed allocation one tick takes as many as it needs.
  SoundCore::Free(ballast, FMOD_MEMORY_NORMAL, "test");
  fill();
  ASSERT_EQ(L().GetSoundCount(), 14u);
  ballast = SoundCore::Alloc(ballastBytes, FMOD_MEMORY_NORMAL, "test");
  ASSERT_NE(ballast, nullptr);
  EXPECT_EQ(SoundCore::Alloc(FmodMemoryArena::kCapacity, FMOD_MEMORY_NORMAL, "test"), nullptr);
  L().Tick();
  EXPECT_EQ(L().GetSoundCount(), 1u);
  SoundCore::Free(ballast, FMOD_MEMORY_NORMAL, "test");
  L().Release(Key("step.wav"), true);
}

// Probed preloads: a file due within the 5 s look-ahead is probed at once
// and preloaded as a stream from 10,000 ms on, else as a compressed sample;
// a probe that fails is dropped; an event nobody knows is dropped quietly.
TEST_F(Loader, PreloadsProbeTheFileAndPickStreamOrSample) {
  struct Case {
    const char* mFile;
    float mDelay;
    int32_t mExpected;  // -1: nothing preloaded
  };
  const Case cases[] = {{"long10000.wav", 3.0f, 1}, {"long9999.wav", 0.0f, 0}, {"none.wav", 0.0f, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mFile);
    SoundLibraryControl::ClearJournal();
    L().QueueSoundPreload(Symbol(c.mFile), mLocationName, c.mDelay);
    L().Tick();  // probes
    Update();
    L().Tick();  // preloads
    Update();
    EXPECT_EQ(L().GetScheduledSoundCount(), 0u);
    const SoundDataLoader::SoundEntry* entry = L().FindEntry(Key(c.mFile));
    if (c.mExpected < 0) {
      EXPECT_EQ(entry, nullptr);
      continue;
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->mbStream, c.mExpected == 1);
    EXPECT_EQ(entry->mRefCount, 0);
    EXPECT_EQ(entry->mState.load(), SoundDataLoader::kReady);
  }
  // Not yet due: kept.
  L().QueueSoundPreload(Symbol("step.wav"), mLocationName, 30.0f);
  L().QueueEventPreload(KeyOf("event:/sfx/none"), 0.0f);
  SoundLibraryControl::ClearJournal();
  L().Tick();
  EXPECT_EQ(L().GetScheduledSoundCount(), 1u);
  EXPECT_EQ(L().GetScheduledEventCount(), 0u);
  EXPECT_TRUE(SoundLibraryControl::JournalOf("Studio::System::getEventByID").empty());
  // A known event's sample data is loaded and joins the idle queue.
  L().QueueEventPreload(KeyOf("event:/sfx/tone"), 1.0f);
  L().Tick();
  EXPECT_EQ(SoundLibraryControl::JournalOf("Studio::EventDescription::loadSampleData").size(), 1u);
  EXPECT_EQ(L().GetIdleQueue().back().mKind, 1);
}

// Banks: loaded while a user wants them, once; the last user's leave
// unloads at the next update; dialog banks are counted per load.
TEST_F(Loader, BanksStayLoadedWhileAUserWantsThem) {
  const SoundDataKey dialog{Symbol("Dialog.bank"), mLocationName, 0};
  SoundLibraryControl::ClearJournal();
  L().AddBankUser(dialog, Symbol("guard"));
  L().AddBankUser(dialog, Symbol("hero"));
  L().UpdateBanks();
  L().UpdateBanks();
  EXPECT_EQ(SoundLibraryControl::JournalOf("Studio::System::loadBankFile").size(), 1u);
  ASSERT_NE(L().GetBanks().at(dialog).mpBank, nullptr);
  EXPECT_TRUE(L().mbBanksChanged);
  L().mbBanksChanged = false;
  L().RemoveBankUser(dialog, Symbol("guard"));
  L().UpdateBanks();
  EXPECT_FALSE(L().mbBanksChanged);
  EXPECT_EQ(L().GetBanks().size(), 1u);
  // By name only (no location), then every bank of a user.
  L().RemoveBankUserByName(Symbol("Dialog.bank"), Symbol("hero"));
  L().UpdateBanks();
  EXPECT_TRUE(L().GetBanks().empty());
  EXPECT_TRUE(L().mbBanksChanged);

  // Two owners load a dialog bank: the first unload keeps it.
  L().AddDialogBankLoad(dialog);
  L().AddDialogBankLoad(dialog);
  L().UpdateBanks();
  L().RemoveDialogBankLoad(dialog);
  L().UpdateBanks();
  EXPECT_EQ(L().GetBanks().size(), 1u);
  L().RemoveDialogBankLoad(dialog);
  L().UpdateBanks();
  EXPECT_TRUE(L().GetBanks().empty());

  // A temporary unload and reload loads exactly the banks with users.
  L().AddBankUser(dialog, Symbol("hero"));
  L().UpdateBanks();
  L().UnloadAllBanks();
  EXPECT_EQ(L().GetBanks().at(dialog).mpBank, nullptr);
  L().ReloadBanks();
  EXPECT_NE(L().GetBanks().at(dialog).mpBank, nullptr);
}

// The events of a bank that went are shown through the stop report.
TEST_F(Loader, AnEventWhoseBankWentReportsItOnStop) {
  PlayEvent(1, "event:/sfx/loop");
  Step();
  Step();
  // The master bank unloaded: its events are gone from the tables.
  mContext->mpMasterBank->unload();
  mContext->mpMasterBank = nullptr;
  L().mbBanksChanged = true;
  L().Tick();
  auto* event = static_cast<SoundSystemInternal::AudioThread::EventChannel*>(mContext->FindChannelById(1));
  ASSERT_NE(event, nullptr);
  EXPECT_TRUE(event->GetStopReport());
  Step();
  Step();
  bool report = false;
  for (const Report& r : Reports())
    if (r.mKind == SoundMessageKind::kChannelStopped) report = r.As<SoundMsgChannelStopped>().mbReport;
  EXPECT_TRUE(report);
}

}  // namespace AudioPlayTest
