// A single-language line: its setters, checksum and comparison, edit
// records, masked copies, playing its voice, and loading it by name from the
// game's database, which may be switched or dropped while the line is held.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "animation/playback/PlaybackController.h"
#include "handles/HandleObjectInfo.h"
#include "handles/ObjectCacheManager.h"
#include "meta/Meta.h"
#include "sound/SoundSystem.h"
#include "sound/SoundSystemTestSupport.h"
#include "text/LanguageDatabaseTestSupport.h"

namespace langrestest {

using langdbtest::Line;

// Checks one line record by writing its public members directly and comparing the result with what
// the setters, checksum, masked copy and binary stream make of it. Tests that load by name store
// database files with PutDatabase, choose one with SetGameLangDB, then read through a Handle or
// HandleLock named after the id, such as 1234.langres. The chosen database and the object cache
// outlast a single call, so the order of choosing, reading, unloading and releasing is part of
// what those tests check.
constexpr uint32_t kSilent = LanguageResource::eFlag_IsSilent;

class LanguageResourceTest : public langdbtest::LanguageDatabaseFixture {
 protected:
  // Takes things down in the order of their dependence: controllers end while the sound system
  // that may be feeding them still exists, and the base fixture, whose setup ran first, goes last.
  void TearDown() override {
    PlaybackController::KillAll();
    SoundSystem::Destroy();
    langdbtest::LanguageDatabaseFixture::TearDown();
  }
};

// Every setter marks the line modified and makes the next length query read
// the text's directions again.
TEST_F(LanguageResourceTest, EverySetterMarksTheLineModified) {
  // Some rows store a value the line already has: SetFlags(kSilent) runs on a line built with
  // kSilent. A setter that returned early on an equal value would therefore fail its row.
  const std::function<void(LanguageResource&)> setters[] = {
      [](LanguageResource& l) { l.SetId(5); },
      [](LanguageResource& l) { l.SetPrefix(String("Sam")); },
      [](LanguageResource& l) { l.SetText(String("{s 2}")); },
      [](LanguageResource& l) { l.SetAnimation(Handle<Animation>()); },
      [](LanguageResource& l) { l.SetVoiceData(Handle<SoundData>()); },
      [](LanguageResource& l) { l.SetShared(true); },
      [](LanguageResource& l) { l.SetAllowSharing(false); },
      [](LanguageResource& l) { l.SetNoAnim(true); },
      [](LanguageResource& l) { l.SetFlags(kSilent); },
      [](LanguageResource& l) { l.SetModified(true); },
  };
  int32_t row = 0;
  for (const auto& set : setters) {
    LanguageResource line = Line(1, "A", "{s 3}", kSilent);
    // This query fixes the length at 3 before the text changes below.
    ASSERT_FLOAT_EQ(line.GetLength(), 3.0f);
    // Cleared so that the modified state seen after the call can come only from this row's setter.
    line.SetModified(false);
    // Written past SetText on purpose: the known length stays 3 until a setter makes it stale. The
    // next query then gives 4 from this text, or 2 in the SetText row, so the check is only that
    // it is no longer 3.
    line.mText = "{s 4}";
    set(line);
    EXPECT_TRUE(line.IsModified()) << row;
    EXPECT_NE(line.GetLength(), 3.0f) << row << ": the text is read again";
    ++row;
  }
}

TEST_F(LanguageResourceTest, PrefixAndTextAreTrimmedAndLineBreaksNormalised) {
  LanguageResource line;
  line.SetPrefix(String(" \tSam\r\n"));
  // Blanks and breaks at both ends go, while those inside stay. Each lone \r becomes one \n, so
  // \r\r between the words turns into two line breaks; a \r\n pair would count as one.
  line.SetText(String("\r\n Hello\r\rthere\r\n"));
  EXPECT_EQ(line.GetPrefix(), String("Sam"));
  EXPECT_EQ(line.GetText(), String("Hello\n\nthere"));
}

TEST_F(LanguageResourceTest, EqualityAndChecksumFollowEveryCompared) {
  LanguageResource base = Line(3, "Sam", "Hi");
  base.mhVoiceData.SetObject(Symbol("hi.wav"));
  // The checksum is refreshed after the last change to the line; every comparison below likewise
  // calls UpdateCRC before GetCRC.
  base.UpdateCRC();
  EXPECT_NE(base.GetCRC(), 0u);
  // Apart from the id, the members are written directly, so equality and checksum have to read the
  // members themselves and cannot lean on anything a setter does.
  const std::function<void(LanguageResource&)> changes[] = {
      [](LanguageResource& l) { l.SetId(4); },
      [](LanguageResource& l) { l.mPrefix = "Max"; },
      [](LanguageResource& l) { l.mText = "Ho"; },
      [](LanguageResource& l) { l.mhAnimation.SetObject(Symbol("hi.anm")); },
      [](LanguageResource& l) { l.mhVoiceData.SetObject(Symbol("ho.wav")); },
      [](LanguageResource& l) { l.mShared = true; },
      [](LanguageResource& l) { l.mAllowSharing = false; },
      [](LanguageResource& l) { l.mbNoAnim = true; },
      [](LanguageResource& l) { l.mFlags = Flags(kSilent); },
  };
  // The unchanged copy is the control: without it, an IsEqual that always failed or a checksum
  // that differed on every call would pass all the rows below.
  LanguageResource same(base);
  EXPECT_TRUE(same.IsEqual(base));
  same.UpdateCRC();
  EXPECT_EQ(same.GetCRC(), base.GetCRC());
  int32_t row = 0;
  for (const auto& change : changes) {
    // Each row starts again from base, so exactly one member differs when the two are compared.
    LanguageResource other(base);
    change(other);
    EXPECT_FALSE(other.IsEqual(base)) << row;
    other.UpdateCRC();
    EXPECT_NE(other.GetCRC(), base.GetCRC()) << row;
    ++row;
  }
}

TEST_F(LanguageResourceTest, EditRecordsAreOwnedAndNeverShared) {
  LanguageResource line = Line(1, "A", "a");
  // The first request creates the record even with false; a later request with false returns the
  // same record with its edits, as the pointer comparison below shows.
  LanguageResource::EditRecord* record = line.GetEditRecord(false);
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->mpCopy, nullptr);
  EXPECT_EQ(record->mpCopy->mId, 0) << "a fresh private copy";
  record->mpCopy->SetText(String("edited"));
  record->mWord1 = 7;
  EXPECT_EQ(line.GetEditRecord(false), record);

  // Copying a line leaves its edit record behind, so two lines cannot end up owning one record.
  // Copying a record duplicates its private line as well: the word and the text match, but the
  // mpCopy pointers differ.
  LanguageResource copy(line);
  EXPECT_EQ(copy.FindEditRecord(), nullptr);
  LanguageResource::EditRecord recordCopy(*record);
  EXPECT_EQ(recordCopy.mWord1, 7u);
  EXPECT_NE(recordCopy.mpCopy, record->mpCopy);
  EXPECT_EQ(recordCopy.mpCopy->mText, String("edited"));

  // Passing true starts over with an empty private line, so the text "edited" is gone. From here
  // on the test reads through fresh and no longer through the earlier pointer.
  LanguageResource::EditRecord* fresh = line.GetEditRecord(true);
  EXPECT_EQ(fresh->mpCopy->mText, String());
  line.ReleaseEditRecord();
  EXPECT_EQ(line.FindEditRecord(), nullptr);
}

TEST_F(LanguageResourceTest, MaskedChangesCopyOnlyTheSelectedMembers) {
  // The prefix has stray blanks and the text a \r\n and a trailing blank, while the rows expect
  // "Max" and "new\ntext": what reaches the target is the normalised form.
  LanguageResource source = Line(9, " Max ", "new\r\ntext ", kSilent);
  source.mhAnimation.SetObject(Symbol("new.anm"));
  source.mhVoiceData.SetObject(Symbol("new.wav"));
  source.mShared = true;
  source.mAllowSharing = false;
  using L = LanguageResource;
  // Each row pairs one mask bit with a test that is false for the untouched target and true once
  // that member has been copied.
  const struct {
    uint32_t mMask;
    std::function<bool(const LanguageResource&)> mChanged;
  } rows[] = {
      {L::eChange_Prefix, [](const L& t) { return t.mPrefix == String("Max"); }},
      {L::eChange_Text, [](const L& t) { return t.mText == String("new\ntext"); }},
      {L::eChange_Animation, [](const L& t) { return t.mhAnimation.GetObjectName() == Symbol("new.anm"); }},
      {L::eChange_VoiceData, [](const L& t) { return t.mhVoiceData.GetObjectName() == Symbol("new.wav"); }},
      {L::eChange_Flags, [](const L& t) { return t.mFlags.mFlags == kSilent; }},
      {L::eChange_Shared, [](const L& t) { return t.mShared; }},
      {L::eChange_AllowSharing, [](const L& t) { return !t.mAllowSharing; }},
  };
  for (const auto& r : rows) {
    LanguageResource target = Line(1, "Sam", "old");
    target.SetModified(false);
    LanguageResource::ApplyMaskedChanges(source, target, r.mMask);
    EXPECT_TRUE(target.IsModified()) << r.mMask;
    EXPECT_EQ(target.mId, 1) << r.mMask;
    // Runs all seven tests against the target after one bit was applied, and just the row with
    // that bit may hold. This catches a missing copy as well as a bit that carries a second member
    // along.
    for (const auto& other : rows) EXPECT_EQ(other.mChanged(target), other.mMask == r.mMask) << r.mMask << " " << other.mMask;
  }
}

TEST_F(LanguageResourceTest, PlayingStartsTheVoiceAtOnce) {
  RegisterEngineTypes();
  auto* sound = new SoundData();
  // The sound is cached under the line's id. The test itself gives the line no voice handle, yet
  // the request must name 1234.wav.
  Cache().AddObject(ResourceAddress(Symbol("1234.wav")), sound, GetTypeDescription<SoundData>());
  soundtest::DetachedSoundSystem system;
  LanguageResource voiced = Line(1234, "Sam", "Hi");
  Ptr<PlaybackController> controller = voiced.Play(0.5f);
  ASSERT_TRUE(controller);
  EXPECT_TRUE(controller->HasFlag(PlaybackController::eVoice));
  EXPECT_TRUE(controller->HasFlag(PlaybackController::ePlaying));
  // Looked at straight after Play with no update in between, so the request has to be queued
  // inside the call itself.
  ASSERT_EQ(system.Scheduled().size(), 1u);
  const SoundSystem::Implementation::Source& request = *system.Scheduled()[0];
  EXPECT_EQ(request.mResource.GetObjectName(), Symbol("1234.wav"));
  EXPECT_EQ(request.mKind, SoundSystem::eAudioResource_SoundData);
  EXPECT_FLOAT_EQ(controller->mContribution, 0.5f);
  EXPECT_EQ(request.mpController.get(), controller.get());

  // No 99.wav was put in the cache, so Play gives back an empty controller and the schedule stays
  // at the one earlier request.
  LanguageResource silent = Line(99, "Sam", "Hm");
  EXPECT_FALSE(silent.Play(1.0f));
  EXPECT_EQ(system.Scheduled().size(), 1u);
}

// --- Loading by name ------------------------------------------------------------------------

TEST_F(LanguageResourceTest, ALineLoadsFromTheGameDatabaseItself) {
  PutDatabase("english.langdb", {Line(1234, "Sam", "Hello")});
  Handle<LanguageResource> before;
  before.SetObject(Symbol("1234.langres"));
  EXPECT_EQ(before.Get(), nullptr) << "no game database yet";

  LanguageDatabase::SetGameLangDB(String("english.langdb"));
  // The same name has just failed to load through the first handle; that failure is cleared before
  // the name is tried again.
  ObjectCacheManager::ResetFailedLoads();
  Handle<LanguageResource> handle;
  handle.SetObject(Symbol("1234.langres"));
  ASSERT_NE(handle.Get(), nullptr);
  EXPECT_EQ(handle.Get(), LanguageDatabase::GetGameLangDB()->GetLanguageResource(1234).get())
      << "the database's own line, not a copy";
  Handle<LanguageResource> missing;
  missing.SetObject(Symbol("77.langres"));
  EXPECT_EQ(missing.Get(), nullptr);
}

// A line handed to the cache goes when its database goes: its handles and
// locks are left without an object, and find the line of the database that
// is the game's then.
TEST_F(LanguageResourceTest, SwitchingAndDroppingTheDatabaseLeavesNoDanglingLine) {
  // Both databases hold id 1234, so the same name fits either one and the text, Hello or Hallo,
  // tells which was read.
  PutDatabase("english.langdb", {Line(1234, "Sam", "Hello")});
  PutDatabase("german.langdb", {Line(1234, "Sam", "Hallo")});
  LanguageDatabase::SetGameLangDB(String("english.langdb"));
  Handle<LanguageResource> handle;
  handle.SetObject(Symbol("1234.langres"));
  ASSERT_NE(handle.Get(), nullptr);
  HandleLock<LanguageResource> lock(handle);
  EXPECT_EQ(lock->mText, String("Hello"));

  LanguageDatabase::SetGameLangDB(String("german.langdb"));
  EXPECT_EQ(lock->mText, String("Hello")) << "the old database stays until it is dropped";

  Handle<LanguageDatabase> english;
  english.SetObject(Symbol("english.langdb"));
  ASSERT_TRUE(Cache().UnloadObject(english));
  // Reads the object pointer directly, because Get would load the line again from the German
  // database and hide that the old one was taken away.
  EXPECT_EQ(handle.GetHandleObjectInfo()->mpObject, nullptr);
  // The lock did not keep the old line alive, but it still knows the name, so Get finds 1234 in
  // the database chosen now. The plain handle shares that result.
  ASSERT_NE(lock.Get(), nullptr);
  EXPECT_EQ(lock->mText, String("Hallo"));
  EXPECT_EQ(handle.Get(), lock.Get());

  // Releasing the game database and dropping it leaves the line unloadable
  // until there is a game database again.
  LanguageDatabase::ReleaseGameLangDB();
  Handle<LanguageDatabase> german;
  german.SetObject(Symbol("german.langdb"));
  ASSERT_TRUE(Cache().UnloadObject(german));
  // Checked before lock.Get for the same reason as above; with no game database left, Get then has
  // nowhere to load the line from and returns null.
  EXPECT_EQ(handle.GetHandleObjectInfo()->mpObject, nullptr);
  EXPECT_EQ(lock.Get(), nullptr);
}

TEST_F(LanguageResourceTest, SerialisingRenamesTheLine) {
  LanguageResource line = Line(1, "A", "a");
  line.mId = 42;  // not through the setter: the name is stale
  line.SetModified(false);
  // Writing changes the line itself: the name is made again from mId, 42 instead of 1, and the
  // modified mark cleared just above is set again.
  typetest::Bytes file = typetest::StreamBytes(typetest::WriteBinary(line));
  EXPECT_EQ(line.GetResourceName(), Symbol("42.langres"));
  EXPECT_TRUE(line.IsModified()) << "writing marks it too";
  LanguageResource back;
  ASSERT_EQ(typetest::ReadBinary(CreateBufferStream(Symbol("l.langres"), file.data(), file.size()), back), 1);
  EXPECT_TRUE(back.IsEqual(line));
  // Writing the line that was read back must give the same bytes, which also covers stored data
  // that IsEqual does not look at.
  EXPECT_EQ(typetest::StreamBytes(typetest::WriteBinary(back)), file);
}

}  // namespace langrestest
