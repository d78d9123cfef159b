// A localised line's voice and animation names (its own, its alias's or its
// id's), its length (override, a silent line's "linelength" direction taken
// once, the voice, the timed text of its best entry) and its reset.
#include <gtest/gtest.h>

#include <string>

#include "handles/HandleTestSupport.h"
#include "meta/Meta.h"
#include "text/language/LanguageRes.h"
#include "types/EngineTypeRegistration.h"

namespace {

class LangResQueryTest : public hndtest::HandleFixture {
 protected:
  void SetUp() override {
    HandleFixture::SetUp();
    RegisterEngineTypes();
  }

  static LanguageResLocal Entry(const char* text, uint32_t language = 0) {
    LanguageResLocal entry;
    entry.mPrefix = "Sam";
    entry.mText = text;
    entry.mLocalInfo.mFlags = Flags(language);
    return entry;
  }
};

TEST_F(LangResQueryTest, VoiceAndAnimationNamesFollowTheAliasAndTheFlags) {
  const struct {
    const char* mpName;
    uint32_t mID;
    uint32_t mAlias;
    uint32_t mFlags;
    const char* mpOwnAnimation;
    const char* mpOwnVoice;
    const char* mpAnimation;  // "" for the empty handle
    const char* mpVoice;
  } rows[] = {
      {"own id", 12, 0, 0, "", "", "12.anm", "12.wav"},
      {"alias equal to the id", 12, 12, 0, "", "", "12.anm", "12.wav"},
      {"other alias", 12, 40, 0, "", "", "40.anm", "40.wav"},
      {"named animation and voice", 12, 40, 0, "talk.anm", "hello.wav", "talk.anm", "hello.wav"},
      {"No Anim drops a derived animation", 12, 0, LanguageRes::eFlag_NoAnim, "", "", "", "12.wav"},
      {"No Anim drops a named animation", 12, 0, LanguageRes::eFlag_NoAnim, "talk.anm", "", "", "12.wav"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.mpName);
    LanguageRes line;
    line.mID = r.mID;
    line.mIDAlias = r.mAlias;
    line.mFlags = Flags(r.mFlags);
    if (r.mpOwnAnimation[0]) line.mhAnimation.SetObject(Symbol(r.mpOwnAnimation));
    if (r.mpOwnVoice[0]) line.mhVoiceData.SetObject(Symbol(r.mpOwnVoice));
    const Handle<Animation> animation = line.GetAnimationHandle();
    EXPECT_EQ(animation.GetObjectName(), r.mpAnimation[0] ? Symbol(r.mpAnimation) : Symbol());
    EXPECT_EQ(line.GetVoiceHandle(false).GetObjectName(), Symbol(r.mpVoice));
  }
}

// A derived voice counts only when it exists; "No Anim" holds even when the
// id's animation file exists.
TEST_F(LangResQueryTest, MustExistVoiceNeedsTheSound) {
  auto* sound = new SoundData();
  Cache().AddObject(ResourceAddress(Symbol("12.wav")), sound, GetTypeDescription<SoundData>());
  Cache().AddObject(ResourceAddress(Symbol("12.anm")), new Animation(), GetTypeDescription<Animation>());
  LanguageRes line;
  line.mID = 12;
  EXPECT_EQ(line.GetVoiceHandle(true).GetObjectName(), Symbol("12.wav"));
  line.mFlags = Flags(LanguageRes::eFlag_NoAnim);
  EXPECT_FALSE(line.GetAnimationHandle().HasObjectName());
  line.mID = 13;
  EXPECT_FALSE(line.GetVoiceHandle(true).HasObjectName());
}

TEST_F(LangResQueryTest, LengthComesFromOverrideBanksVoiceOrTimedText) {
  auto* sound = new SoundData();
  sound->SetLength(4.0f);
  Cache().AddObject(ResourceAddress(Symbol("30.wav")), sound, GetTypeDescription<SoundData>());
  const std::string forty(40, 'a');
  const struct {
    const char* mpName;
    uint32_t mID;
    uint32_t mFlags;
    float mOverride;
    const char* mpText;  // null: no entry
    float mLength;
  } rows[] = {
      {"no voice, no override, no entry: the minimum", 12, 0, 0.0f, nullptr, 1.0f},
      {"short text: the minimum", 12, 0, 0.0f, "Hi", 1.0f},
      {"40 bytes at 0.075 s", 12, 0, 0.0f, forty.c_str(), 3.0f},
      {"the voice's length", 30, 0, 0.0f, forty.c_str(), 4.0f},
      {"the override before the voice", 30, 0, 1.5f, "Hi", 1.5f},
      {"a silent direction", 12, LanguageRes::eFlag_IsSilent, 0.0f, "{s 2.5} Hmm.", 2.5f},
      {"directions of spoken lines are text", 12, 0, 0.0f, "{s 2.5}", 1.0f},
      {"the first silent direction decides", 12, LanguageRes::eFlag_IsSilent, 0.0f, "{pause 1} { s 2 } {s 9}", 2.0f},
      {"a silent direction without length", 12, LanguageRes::eFlag_IsSilent, 0.0f, "{s} {s 9}", 1.0f},
      {"a negative length", 12, LanguageRes::eFlag_IsSilent, 0.0f, "{s -2}", 1.0f},
      {"an override keeps the direction unread", 12, LanguageRes::eFlag_IsSilent, 1.5f, "{s 2.5}", 1.5f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.mpName);
    LanguageRes line;
    line.mID = r.mID;
    line.mFlags = Flags(r.mFlags);
    line.mLengthOverride = r.mOverride;
    if (r.mpText) line.mLocalData.Add(Entry(r.mpText));
    EXPECT_FLOAT_EQ(line.GetLength(LocalizeInfo()), r.mLength);
  }
}

// The direction sets the override once; later queries do not read the text.
TEST_F(LangResQueryTest, LineLengthDirectionIsReadOnce) {
  LanguageRes line;
  line.mID = 12;
  line.mFlags = Flags(LanguageRes::eFlag_IsSilent);
  line.mLocalData.Add(Entry("{silent 2.5}"));
  EXPECT_FLOAT_EQ(line.GetLength(LocalizeInfo()), 2.5f);
  EXPECT_FLOAT_EQ(line.mLengthOverride, 2.5f);
  line.mLocalData[0].mText = "{silent 7}";
  EXPECT_FLOAT_EQ(line.GetLength(LocalizeInfo()), 2.5f);
}

// A resolved line measures its one resolved entry, whatever its array holds.
TEST_F(LangResQueryTest, ResolvedLineMeasuresItsResolvedEntry) {
  LanguageRes line;
  line.mID = 12;
  line.mLocalData.Add(Entry(std::string(40, 'a').c_str()));
  line.mResolvedLocalData = Entry("Hi");
  line.mFlags = Flags(LanguageRes::eFlag_Resolved);
  EXPECT_FLOAT_EQ(line.GetLength(LocalizeInfo()), 1.0f);
}

TEST_F(LangResQueryTest, ResetEmptiesEveryMember) {
  LanguageRes line;
  line.mResName = Symbol("line.lang");
  line.mID = 5;
  line.mIDAlias = 6;
  line.mhAnimation.SetObject(Symbol("talk.anm"));
  line.mhVoiceData.SetObject(Symbol("hello.wav"));
  line.mLocalData.Add(Entry("Hi"));
  line.mLengthOverride = 2.0f;
  line.mResolvedLocalData = Entry("Hi");
  line.mRecordingStatus.mVal = RecordingUtils::EnumRecordingStatus::eRecorded;
  line.mFlags = Flags(0x7f);
  line.Reset();
  EXPECT_EQ(line.mResName, Symbol());
  EXPECT_EQ(line.mID, 0u);
  EXPECT_EQ(line.mIDAlias, 0u);
  EXPECT_FALSE(line.mhAnimation.HasObjectName());
  EXPECT_FALSE(line.mhVoiceData.HasObjectName());
  EXPECT_EQ(line.mLocalData.GetSize(), 0);
  EXPECT_EQ(line.mLengthOverride, 0.0f);
  EXPECT_TRUE(line.mResolvedLocalData.mText.empty());
  EXPECT_EQ(line.mRecordingStatus.mVal, RecordingUtils::EnumRecordingStatus::eNotRecorded);
  EXPECT_EQ(line.mFlags.mFlags, 0u);
}

}  // namespace
