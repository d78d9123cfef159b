// A line reached through the loaded language databases: its length query
// measures the line its id names (an alias measures the line it stands for),
// its dependants are those of its alias line, and a handle loads the
// database's own line by resource name, which detaches itself from the cache
// when the database drops it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "handles/HandleTestSupport.h"
#include "meta/Meta.h"
#include "text/language/LanguageDB.h"
#include "types/EngineTypeRegistration.h"

namespace {

class LangResDatabaseTest : public hndtest::HandleFixture {
 protected:
  void SetUp() override {
    HandleFixture::SetUp();
    RegisterEngineTypes();
    LanguageDB::ForgetLanguageDatabaseNames();
    ASSERT_EQ(LanguageDB::GetLinkedCount(), 0) << "a database of an earlier test is still linked";
    mDB = std::make_unique<LanguageDB>();
    mDB->miUniqueID = 3;
    mDB->mProjectID = 1;
    mDB->Link();
  }
  void TearDown() override {
    mDB.reset();
    LanguageDB::ForgetLanguageDatabaseNames();
    HandleFixture::TearDown();
  }

  LanguageRes& AddLine(uint32_t id, const char* text, uint32_t alias = 0, const char* resName = nullptr) {
    LanguageRes& line = mDB->mLanguageResources[id];
    line.mID = id;
    line.mIDAlias = alias;
    if (resName) line.mResName = Symbol(resName);
    LanguageResLocal* entry = line.mLocalData.AddDefault();
    entry->mText = text;
    return line;
  }

  static float LengthOperation(LanguageRes& line) {
    float length = -1.0f;
    EXPECT_EQ(Meta::PerformOperation(&line, GetTypeDescription<LanguageRes>(), nullptr, eMetaOp_GetLength, &length),
              eMetaOpResult_Succeeded);
    return length;
  }

  std::unique_ptr<LanguageDB> mDB;
};

TEST_F(LangResDatabaseTest, LengthOperationMeasuresTheLineTheDatabasesHold) {
  const std::string forty(40, 'a');
  AddLine(40, forty.c_str());                     // 3 s of timed text
  LanguageRes& aliasing = AddLine(12, "Hi", 40);  // its own text: 1 s
  LanguageRes& plain = AddLine(13, "Hi");
  EXPECT_FLOAT_EQ(LengthOperation(aliasing), 3.0f) << "measured by the line it stands for";
  EXPECT_FLOAT_EQ(LengthOperation(plain), 1.0f);
  LanguageRes stray;
  stray.mID = 99;
  EXPECT_FLOAT_EQ(LengthOperation(stray), 0.0f) << "no database holds it";
  LanguageRes& broken = AddLine(14, "Hi", 77);
  EXPECT_FLOAT_EQ(LengthOperation(broken), 0.0f) << "its alias line is missing";
}

// The voice of the alias line loads; the aliasing line's own id is not asked.
TEST_F(LangResDatabaseTest, DependantsAreThoseOfTheAliasLine) {
  AddFolder("voices", {"40.wav", "12.wav"});
  AddLine(40, "");
  LanguageRes& aliasing = AddLine(12, "", 40);
  MetaClassDescription* type = GetTypeDescription<LanguageRes>();
  EXPECT_EQ(Meta::PerformOperation(&aliasing, type, nullptr, eMetaOp_LoadDependantResources, nullptr),
            eMetaOpResult_Succeeded);
  EXPECT_TRUE(Handle<SoundData>(ResourceAddress(Symbol("40.wav"))).IsLoadedFlag());
  EXPECT_FALSE(Handle<SoundData>(ResourceAddress(Symbol("12.wav"))).IsLoadedFlag());
  LanguageRes& broken = AddLine(14, "", 77);
  EXPECT_EQ(Meta::PerformOperation(&broken, type, nullptr, eMetaOp_LoadDependantResources, nullptr),
            eMetaOpResult_Succeeded);
}

// A voice the line names is loaded with the line, not when it first plays;
// the voice its id would derive is not asked.
TEST_F(LangResDatabaseTest, DependantsLoadTheVoiceTheLineNames) {
  AddFolder("voices", {"hello.wav", "15.wav"});
  LanguageRes& line = AddLine(15, "");
  line.mhVoiceData = Handle<SoundData>(ResourceAddress(Symbol("hello.wav")));
  EXPECT_EQ(Meta::PerformOperation(&line, GetTypeDescription<LanguageRes>(), nullptr, eMetaOp_LoadDependantResources,
                                   nullptr),
            eMetaOpResult_Succeeded);
  EXPECT_TRUE(line.mhVoiceData.IsLoadedFlag());
  EXPECT_FALSE(Handle<SoundData>(ResourceAddress(Symbol("15.wav"))).IsLoadedFlag());
}

// A handle names the database's line; the line keeps the cache record while
// attached and lets go of it when the database drops the line.
TEST_F(LangResDatabaseTest, HandlesLoadTheDatabasesLineByName) {
  LanguageRes& line = AddLine(12, "Hi", 0, "greeting");
  AddLine(40, "Hi", 0, "aliased");
  mDB->mLanguageResources[40].mIDAlias = 12;
  Handle<LanguageRes> greeting(ResourceAddress(Symbol("greeting")));
  EXPECT_EQ(greeting.Get(), &line) << "the line itself, not a copy";
  EXPECT_EQ(line.GetCacheEntry(), greeting.GetHandleObjectInfo());
  EXPECT_EQ(Handle<LanguageRes>(ResourceAddress(Symbol("aliased"))).Get(), &mDB->mLanguageResources[40])
      << "aliases are not followed";
  EXPECT_EQ(Handle<LanguageRes>(ResourceAddress(Symbol("nobody"))).Get(), nullptr);

  mDB.reset();
  EXPECT_EQ(greeting.GetHandleObjectInfo()->mpObject, nullptr);
  EXPECT_FALSE(greeting.IsLoadedFlag());
}

}  // namespace
