// UTF8: character counts and cursors by lead bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "core/UTF8.h"

TEST(UTF8Test, CountsAndAdvancesByLeadBytes) {
  const char text[] = "a\xC3\xA9\xF0\x9F";  // a, é, a cut 4-byte sequence
  const char* end = text + sizeof(text) - 1;
  EXPECT_EQ(UTF8::Advance(text, end, 2), text + 3);
  EXPECT_EQ(UTF8::Advance(text, end, 3), end);
  EXPECT_EQ(UTF8::Advance(text, end, 9), end);
  EXPECT_EQ(UTF8::Advance(text, end, -2), text);
  EXPECT_EQ(UTF8::Length(text, end), 3);
}
