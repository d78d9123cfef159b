// The cached reference to a line of the game's single-language database:
// refreshing, local proxies and their edits, the text form, change checks,
// copies and the stored form.
#include <gtest/gtest.h>

#include "text/LanguageDatabaseTestSupport.h"
#include "text/language/LanguageResourceProxy.h"

namespace langresproxytest {

using langdbtest::Line;

class LanguageResourceProxyTest : public langdbtest::LanguageDatabaseFixture {
 protected:
  void SetUp() override {
    langdbtest::LanguageDatabaseFixture::SetUp();
    LanguageResource voiced = Line(5, "SAM", "Hello", LanguageResource::eFlag_IsVoiced);
    voiced.mhVoiceData.SetObject(Symbol("hello.wav"));
    voiced.mShared = true;
    PutDatabase("english.langdb", {voiced, Line(6, "", "Plain")});
    LanguageDatabase::SetGameLangDB(String("english.langdb"));
  }
  static LanguageResource& GameLine(int32_t id) { return *LanguageDatabase::GetGameLangDB()->GetLanguageResource(id); }
};

TEST_F(LanguageResourceProxyTest, ReadsRefreshOnlyWhenAsked) {
  LanguageResourceProxy proxy(5);
  EXPECT_EQ(proxy.GetText(false), String()) << "nothing cached yet";
  EXPECT_EQ(proxy.GetText(true), String("Hello"));
  EXPECT_EQ(proxy.GetPrefix(false), String("SAM"));
  EXPECT_EQ(proxy.GetVoiceData().GetObjectName(), Symbol("hello.wav"));
  EXPECT_EQ(proxy.GetFlags(), uint32_t{LanguageResource::eFlag_IsVoiced});
  EXPECT_TRUE(proxy.GetShared());
  EXPECT_TRUE(proxy.GetAllowSharing());
  EXPECT_TRUE(proxy.Exists());

  GameLine(5).SetText(String("Hi"));
  EXPECT_EQ(proxy.GetText(false), String("Hello"));
  EXPECT_EQ(proxy.GetText(true), String("Hi"));

  // Another database named explicitly; an empty handle means the game's.
  auto* other = new LanguageDatabase();
  langdbtest::AddLine(*other, Line(5, "MAX", "Other"));
  Handle<LanguageDatabase> otherHandle(
      Cache().AddObject(ResourceAddress(Symbol("other.langdb")), other, GetTypeDescription<LanguageDatabase>()));
  proxy.RefreshFrom(otherHandle);
  EXPECT_EQ(proxy.GetText(false), String("Other"));
  proxy.RefreshFrom(Handle<LanguageDatabase>());
  EXPECT_EQ(proxy.GetText(false), String("Hi"));
}

TEST_F(LanguageResourceProxyTest, AMissingLineEmptiesAllButTheLocalEdits) {
  LanguageResourceProxy plain(5);
  plain.Refresh();
  LanguageResourceProxy edited(5);
  edited.Refresh();
  edited.SetFlags(LanguageResource::eFlag_HideSubtitles);
  Handle<Animation> wave;
  wave.SetObject(Symbol("wave.anm"));
  edited.SetAnimation(wave);

  LanguageDatabase::GetGameLangDB()->mLanguageResources.erase(5);
  EXPECT_FALSE(plain.Exists());
  EXPECT_EQ(plain.GetText(true), String());
  EXPECT_TRUE(plain.GetVoiceData().IsNull());
  EXPECT_EQ(plain.mCached.mModifiedMask, 0u);
  EXPECT_FALSE(plain.GetShared());

  EXPECT_EQ(edited.GetText(true), String());
  EXPECT_EQ(edited.GetFlags(), uint32_t{LanguageResource::eFlag_HideSubtitles});
  EXPECT_EQ(edited.GetAnimation().GetObjectName(), Symbol("wave.anm"));
  EXPECT_TRUE(edited.GetVoiceData().IsNull()) << "not edited: emptied";
  EXPECT_EQ(edited.mCached.mModifiedMask,
            uint32_t{LanguageResourceProxy::eModified_Flags | LanguageResourceProxy::eModified_Animation});
}

// A local proxy keeps its copy of the line for good, whatever is read.
TEST_F(LanguageResourceProxyTest, LocalProxiesNeverRefresh) {
  LanguageResourceProxy gone(99);
  gone.MakeLocal();
  EXPECT_FALSE(gone.IsLocal()) << "no such line: nothing happens";
  EXPECT_EQ(gone.mLangID, 99);

  LanguageResourceProxy proxy(5);
  proxy.MakeLocal();
  EXPECT_TRUE(proxy.IsLocal());
  EXPECT_EQ(proxy.mLangID, -1);
  proxy.SetNoAnim(true);
  GameLine(5).SetText(String("Changed"));
  EXPECT_EQ(proxy.GetText(true), String("Hello"));
  EXPECT_EQ(proxy.GetFlags(), uint32_t{LanguageResource::eFlag_IsVoiced});
  EXPECT_TRUE(proxy.GetNoAnim());
  EXPECT_EQ(proxy.GetVoiceData().GetObjectName(), Symbol("hello.wav"));
  proxy.RefreshFrom(LanguageDatabase::GetGameLangDB());
  EXPECT_EQ(proxy.GetPrefix(false), String("SAM"));
}

TEST_F(LanguageResourceProxyTest, TextFormAndChangeCheck) {
  LanguageResourceProxy proxy(5);
  proxy.Refresh();
  EXPECT_EQ(proxy.ToString(), String("\"SAM: Hello\""));
  LanguageResourceProxy plain(6);
  plain.Refresh();
  EXPECT_EQ(plain.ToString(), String("\"Plain\""));

  String prefix("unset"), text("unset");
  EXPECT_FALSE(proxy.HasChanged(&prefix, &text));
  EXPECT_EQ(text, String("unset"));
  GameLine(5).SetText(String("Hi"));
  EXPECT_TRUE(proxy.HasChanged(&prefix, &text));
  EXPECT_EQ(prefix, String("SAM"));
  EXPECT_EQ(text, String("Hi"));
  EXPECT_TRUE(proxy.HasChanged(nullptr, nullptr));
  GameLine(6).SetText(String("Changed"));
  EXPECT_FALSE(plain.HasChanged(nullptr, nullptr)) << "lines not shared never count as changed";
}

TEST_F(LanguageResourceProxyTest, LocalEditsAndWhatTheyWriteBack) {
  LanguageResourceProxy proxy;
  EXPECT_EQ(proxy.mLangID, -1);
  proxy.SetPrefix(String(" sam\t\n"));
  proxy.SetText(String(" one\r\ntwo\r"));
  EXPECT_EQ(proxy.GetPrefix(false), String("SAM"));
  EXPECT_EQ(proxy.GetText(false), String("one\ntwo"));
  EXPECT_EQ(proxy.mCached.mModifiedMask, 0u) << "texts are not in the mask";

  Handle<SoundData> voice;
  voice.SetObject(Symbol("new.wav"));
  proxy.SetVoiceData(voice);
  proxy.SetNoAnim(true);
  LanguageResource line = Line(8, "MAX", "keep");
  line.SetModified(false);
  proxy.ApplyModifications(line);
  EXPECT_EQ(line.mhVoiceData.GetObjectName(), Symbol("new.wav"));
  EXPECT_TRUE(line.mbNoAnim);
  EXPECT_EQ(line.mFlags.mFlags, 0u) << "flags were not edited";
  EXPECT_EQ(line.mText, String("keep"));
  EXPECT_TRUE(line.IsModified());

  proxy.mCached.Clear();
  EXPECT_EQ(proxy.mCached.mModifiedMask, 0u);
  EXPECT_TRUE(proxy.mCached.mhVoiceData.IsNull());
  EXPECT_EQ(proxy.GetText(false), String());
}

TEST_F(LanguageResourceProxyTest, CopiesTakeIdAndCacheButNotLocalnessOrEditRecord) {
  LanguageResourceProxy local(5);
  local.MakeLocal();
  local.GetEditRecord(false)->mpCopy->SetText(String("draft"));

  LanguageResourceProxy copy(local);
  EXPECT_FALSE(copy.IsLocal());
  EXPECT_EQ(copy.mpEditRecord, nullptr);
  EXPECT_EQ(copy.GetText(false), String("Hello"));

  LanguageResourceProxy target(6);
  LanguageResource::EditRecord* record = target.GetEditRecord(false);
  target = local;
  EXPECT_FALSE(target.IsLocal()) << "the target's own flag stays";
  EXPECT_EQ(target.mpEditRecord, record);
  EXPECT_EQ(target.mLangID, -1);
  local = LanguageResourceProxy(6);
  EXPECT_TRUE(local.IsLocal());
  EXPECT_EQ(local.mLangID, 6);
  EXPECT_NE(target.GetEditRecord(true), nullptr);
  target.ReleaseEditRecord();
  EXPECT_EQ(target.mpEditRecord, nullptr);
}

// Only the id is stored; reading it back fills the cache from the game's
// database.
TEST_F(LanguageResourceProxyTest, StoredAsItsIdAndRefreshedOnRead) {
  MetaClassDescription* type = GetTypeDescription<LanguageResourceProxy>();
  EXPECT_EQ(typetest::MemberNames(type), std::vector<std::string>{"mLangID"});
  LanguageResourceProxy proxy(5);
  proxy.SetText(String("not stored"));
  const typetest::Bytes file = typetest::StreamBytes(typetest::WriteBinary(proxy));
  LanguageResourceProxy back;
  typetest::Bytes copy = file;
  ASSERT_EQ(typetest::ReadBinary(CreateBufferStream(Symbol("p"), copy.data(), copy.size()), back), 1);
  EXPECT_EQ(back.mLangID, 5);
  EXPECT_EQ(back.GetText(false), String("Hello"));
  EXPECT_EQ(typetest::StreamBytes(typetest::WriteBinary(back)), file);
}

}  // namespace langresproxytest
