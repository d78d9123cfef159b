// Sound property keys: every key is the Symbol of its text, whatever the
// letter case the text is written in.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "handles/PropertySet.h"
#include "sound/SoundKeys.h"

namespace soundkeystest {

std::string Upper(const char* text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

TEST(SoundKeys, EveryKeyIsTheSymbolOfItsTextInAnyCase) {
  auto check = [](const SoundKeys::Entry& e) {
    EXPECT_EQ(e.mKey, Symbol(e.mpText)) << e.mpText;
    EXPECT_EQ(e.mKey, Symbol(Upper(e.mpText).c_str())) << e.mpText;
    EXPECT_NE(e.mKey, Symbol()) << e.mpText;
  };
  for (const auto& e : SoundKeys::kModuleKeys) check(e);
  for (const auto& e : SoundKeys::kSoundDataKeys) check(e);
  for (const auto& e : SoundKeys::kTrackNames) check(e);
  // The misspelt texts are the ones the data uses.
  EXPECT_EQ(SoundKeys::kDataLowPassCutoff, Symbol("sound data: low pass filter cutoff frequence"));
  EXPECT_EQ(SoundKeys::kTrackVolume, Symbol("Volume"));
}

TEST(SoundKeys, AKeyWrittenInOtherLettersFindsTheSameValue) {
  PropertySet set;
  const float db = -6.0f;
  set.SetKeyValue<float>(Symbol("SOUND DATA: VOLUME DB"), &db, true);
  float read = 0.0f;
  EXPECT_TRUE(set.GetKeyValue<float>(SoundKeys::kDataVolumeDb, &read, 1));
  EXPECT_FLOAT_EQ(read, -6.0f);
}

}  // namespace soundkeystest
