/*
 * Checks the names of several type numbers from -1 to 22, and that -3, -2 and 23 share one
 * fallback text.
 */
#include <gtest/gtest.h>

#include "core/AllocType.h"

TEST(AllocType, NamesFollowTheTable) {
  const struct {
    int32_t type;
    const char* name;
  } cases[] = {
      {-1, "eErrorAlloc"},        {0, "eLuaAlloc"},      {7, "eStringAlloc"},
      {8, "eUnknownCachedResource"}, {22, "eOverhead"},  {-2, "Unknown alloc type"},
      {23, "Unknown alloc type"}, {-3, "Unknown alloc type"},
  };
  for (const auto& c : cases) EXPECT_STREQ(GetAllocTypeName(c.type), c.name) << c.type;
}
