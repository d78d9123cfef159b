/*
 * Checks that the cipher key and the text hash key start with defaults, can be replaced, and
 * return to those defaults when set to null. Both are process-wide, so the final reset also keeps
 * the replacements from reaching later tests.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/EngineKeys.h"

// Key bytes are never printed: comparisons report only true or false.
TEST(EngineKeys, DefaultsUntilSetAndRestoredByNull) {
  // Copied so that it can still be compared after the key has been replaced.
  const std::string defaultCipher = GetEngineCipherKey();
  EXPECT_FALSE(defaultCipher.empty());

  uint32_t length = 0;
  const uint8_t* hashKey = GetTextHashKey(&length);
  ASSERT_EQ(length, 64u);  // 64 lower-case hexadecimal characters, used as text
  bool hex = true;
  for (uint32_t i = 0; i < length; ++i) hex &= (hashKey[i] >= '0' && hashKey[i] <= '9') || (hashKey[i] >= 'a' && hashKey[i] <= 'f');
  EXPECT_TRUE(hex);
  const std::string defaultHash(reinterpret_cast<const char*>(hashKey), length);

  SetEngineCipherKey("another key");
  EXPECT_TRUE(std::strcmp(GetEngineCipherKey(), "another key") == 0);
  // The zero in the middle shows that the hash key goes by its length, not by a terminator.
  const char binary[3] = {'a', '\0', 'b'};
  SetTextHashKey(binary, 3);
  hashKey = GetTextHashKey(&length);
  EXPECT_EQ(length, 3u);
  EXPECT_TRUE(std::memcmp(hashKey, binary, 3) == 0);

  SetEngineCipherKey(nullptr);
  SetTextHashKey(nullptr, 0);
  EXPECT_TRUE(defaultCipher == GetEngineCipherKey());
  hashKey = GetTextHashKey(&length);
  EXPECT_TRUE(defaultHash == std::string(reinterpret_cast<const char*>(hashKey), length));
}
