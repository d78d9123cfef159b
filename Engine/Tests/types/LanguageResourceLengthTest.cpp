// A silent line's length from the direction between braces in its text: the
// first valid silent direction decides, it is read once until the line is
// modified, and the length query of the line's description answers it.
#include <gtest/gtest.h>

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
      {"{silent 2.5}", false, 0.0f},                      // only silent lines read directions
      {"Well... {pause 1} {s 3} {s 4}", true, 3.0f},      // other directions are passed over
      {"{banana} { s 1.5 }", true, 1.5f},                 // invalid ones too; blanks are trimmed
      {"{s} {s 4}", true, 0.0f},                          // a silent direction without length ends the scan
      {"{s 0}", true, 0.0f},
      {"{s -2}", true, 0.0f},
      {"s 3", true, 0.0f},                                // outside braces it is text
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

}  // namespace
