#include <gtest/gtest.h>

#include <string>

#include "core/Assert.h"

TEST(AssertReport, FormatsAndHandsOverWhateverTheMessage) {
  EXPECT_EQ(FormatAssert(__FILE__, __LINE__, nullptr), 1);
  EXPECT_EQ(FormatAssert(__FILE__, __LINE__, "value %d out of range", 7), 1);
  // A message longer than the 4,096-byte buffer is cut, not overrun.
  const std::string longText(10000, 'a');
  EXPECT_EQ(FormatAssert(__FILE__, __LINE__, "%s", longText.c_str()), 1);
  EXPECT_EQ(AssertHandler("Enountered Assert", __FILE__, __LINE__, "message"), 1);
}
