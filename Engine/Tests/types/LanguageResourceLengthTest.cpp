// A line's length: a silent line's direction between braces (the first valid
// silent direction decides, read once until the line is modified), else its
// voice's length, else the timed-text length of its text; the length query
// of the line's description answers it.
#include <gtest/gtest.h>

#include <string>

#include "handles/HandleTestSupport.h"

#include "meta/Meta.h"
#include "text/language/LanguageResource.h"
#include "types/EngineTypeRegistration.h"

namespace {

TEST(LanguageResourceLengthTest, SilentLinesTakeTheirFirstSilentDirection) {
  RegisterEngineTypes();
  const struct {
    const char* mpText;
    bool mbSilent;
    float mLength;
  } rows[] = {
      {"{silent 2.5}", true, 2.5f},
      {"{silent 2.5}", false, 1.0f},                      // only silent lines read directions
      {"Well... {pause 1} {s 3} {s 4}", true, 3.0f},      // other directions are passed over
      {"{banana} { s 1.5 }", true, 1.5f},                 // invalid ones too; blanks are trimmed
      {"{s} {s 4}", true, 1.0f},                          // a silent direction without length ends the scan
      {"{s 0}", true, 1.0f},
      {"{s -2}", true, 1.0f},
      {"s 3", true, 1.0f},                                // outside braces it is text
  };
  for (const auto& r : rows) {
    LanguageResource line;
    line.mText = r.mpText;
    line.mPrefix = "Sam";
    if (r.mbSilent) line.mFlags = Flags(LanguageResource::eFlag_IsSilent);
    EXPECT_FLOAT_EQ(line.GetLength(), r.mLength) << r.mpText;
  }
}

TEST(LanguageResourceLengthTest, DirectionIsReadOnceUntilTheLineChanges) {
  RegisterEngineTypes();
  LanguageResource line;
  line.mFlags = Flags(LanguageResource::eFlag_IsSilent);
  line.mText = "{s 2}";
  float length = -1.0f;
  ASSERT_EQ(Meta::PerformOperation(&line, GetTypeDescription<LanguageResource>(), nullptr, eMetaOp_GetLength, &length),
            eMetaOpResult_Succeeded);
  EXPECT_FLOAT_EQ(length, 2.0f);

  line.mText = "{s 5}";
  EXPECT_FLOAT_EQ(line.GetLength(), 2.0f);  // not scanned again
  line.SetModified(true);
  EXPECT_FLOAT_EQ(line.GetLength(), 5.0f);
}

// Without a direction or a voice: 0.075 s a byte, at least 1 s (the
// preferences' defaults).
TEST(LanguageResourceLengthTest, TimedTextLengthCountsTheTextsBytes) {
  const struct {
    size_t mBytes;
    float mLength;
  } rows[] = {{40, 3.0f}, {10, 1.0f}, {0, 1.0f}, {100, 7.5f}};
  for (const auto& r : rows) {
    LanguageResource line;
    line.mText = String(std::string(r.mBytes, 'a').c_str());
    EXPECT_FLOAT_EQ(line.GetTimedTextLength(), r.mLength) << r.mBytes;
    EXPECT_FLOAT_EQ(line.GetLength(), r.mLength) << r.mBytes;
  }
}

// A line without a voice of its own speaks "<id>.wav" when that sound
// exists; its length is then the sound's.
class LanguageResourceVoiceTest : public hndtest::HandleFixture {};

TEST_F(LanguageResourceVoiceTest, TheIdsSoundIsTheVoiceWhenItExists) {
  RegisterEngineTypes();
  auto* sound = new SoundData();
  sound->SetLength(2.0f);
  Cache().AddObject(ResourceAddress(Symbol("1234.wav")), sound, GetTypeDescription<SoundData>());
  LanguageResource voiced;
  voiced.SetId(1234);
  voiced.mText = "Hi";
  EXPECT_EQ(voiced.GetVoiceDataHandle().GetObjectName(), Symbol("1234.wav"));
  EXPECT_FLOAT_EQ(voiced.GetLength(), 2.0f);
  LanguageResource unvoiced;
  unvoiced.SetId(99);
  EXPECT_FALSE(unvoiced.GetVoiceDataHandle().HasObjectName());
  EXPECT_FLOAT_EQ(unvoiced.GetLength(), 1.0f);
  unvoiced.mbNoAnim = true;
  EXPECT_FALSE(unvoiced.GetAnimationHandle().HasObjectName());
  voiced.mhAnimation.SetObject(Symbol("wave.anm"));
  EXPECT_EQ(voiced.GetAnimationHandle().GetObjectName(), Symbol("wave.anm"));
  voiced.mhAnimation.Clear();
  EXPECT_EQ(voiced.GetAnimationHandle().GetObjectName(), Symbol("1234.anm"));
}

}  // namespace
