// Sort keys: field layouts, clamps, and that key order is draw order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/scene/RenderSortKey.h"

namespace {

using namespace RenderSortKey;

// Builds keys with each Make function, reads the fields back, and checks that a smaller key means
// an earlier draw. Priority, depth and order are clamped to their ranges, while a bucket just
// loses its upper bits, so 6 becomes 2. Keys made without a depth carry the largest one, 4095.
TEST(RenderSortKeyTest, FieldsAreClampedToTheirRanges) {
  struct Case {
    const char* mName;
    uint64_t mKey;
    uint32_t mBucket;
    int32_t mPriority;
    uint32_t mDepth;
    uint32_t mOrder;
  };
  // Depth 0 to 200 is scaled to 0 to 4095 and truncated: 50 gives 1023.75, so 1023. Back to front
  // reverses the scale, so 200 gives 0.
  const Case cases[] = {
      {"plain", Make(2, 5, 7), 2, 5, 4095, 7},
      {"bucket keeps its two low bits", Make(6, 0, 0), 2, 0, 4095, 0},
      {"priority 40000", Make(0, 40000, 0), 0, 32767, 4095, 0},
      {"priority -40000", Make(0, -40000, 0), 0, -32768, 4095, 0},
      {"order 1500", Make(0, 0, 1500), 0, 0, 4095, 1023},
      {"order -5", Make(0, 0, -5), 0, 0, 4095, 0},
      {"back to front at 0", MakeBackToFront(1, -3, 9, 0.0f), 1, -3, 4095, 9},
      {"back to front at 100", MakeBackToFront(1, -3, 9, 100.0f), 1, -3, 2047, 9},
      {"back to front at 200", MakeBackToFront(1, -3, 9, 200.0f), 1, -3, 0, 9},
      {"back to front at 250", MakeBackToFront(1, -3, 9, 250.0f), 1, -3, 0, 9},
      {"back to front at -5", MakeBackToFront(1, -3, 9, -5.0f), 1, -3, 4095, 9},
      {"depth at 250", MakeDepth(250.0f), 0, -32768, 4095, 0},
      {"depth at 200", MakeDepth(200.0f), 0, -32768, 4095, 0},
      {"depth at 50", MakeDepth(50.0f), 0, -32768, 1023, 0},
      {"depth at -1", MakeDepth(-1.0f), 0, -32768, 0, 0},
      {"depth of a NaN", MakeDepth(std::numeric_limits<float>::quiet_NaN()), 0, -32768, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mName);
    EXPECT_EQ(GetBucket(c.mKey), c.mBucket);
    EXPECT_EQ(GetPriority(c.mKey), c.mPriority);
    EXPECT_EQ(GetDepth(c.mKey), c.mDepth);
    EXPECT_EQ(GetOrder(c.mKey), c.mOrder);
  }
  // Only the named fields are set.
  EXPECT_EQ(Make(0, 0, 0) & 0xFFFFFF, 0u);
  // The depth field is the 12 bits from bit 34. The priority bits are zero here and read as
  // -32768, so priorities are stored with an offset.
  EXPECT_EQ(MakeDepth(100.0f) & ~(uint64_t{0xFFF} << 34), 0u);
}

TEST(RenderSortKeyTest, FlaggedAndStateKeysPackTheirWords) {
  const uint64_t flagged = MakeFlagged(true, 1, false, 200.0f, 0xDEADBEEF);
  EXPECT_EQ(flagged >> 62, 3u);  // a set, c clear
  EXPECT_EQ(GetPriority(flagged), 1);
  EXPECT_EQ(GetDepth(flagged), 4095u);
  EXPECT_EQ((flagged >> 32) & 3, 0u);
  EXPECT_EQ(flagged & 0xFFFFFFFF, 0xDEADBEEFu);
  EXPECT_EQ(MakeFlagged(false, 0, true, 0.0f, 0) >> 62, 0u);

  const uint64_t state = MakeState(1, -2, 0x12345678ABull, 0xFEDCBA98ull);
  EXPECT_EQ(GetBucket(state), 1u);
  EXPECT_EQ(GetPriority(state), -2);
  EXPECT_EQ((state >> 40) & 0x3F, 0u);
  // Each word drops its low 8 bits and keeps the next 20: 0x12345678AB becomes 0x45678, and
  // 0xFEDCBA98 becomes 0xEDCBA.
  EXPECT_EQ((state >> 20) & 0xFFFFF, 0x45678u);
  EXPECT_EQ(state & 0xFFFFF, 0xEDCBAu);
}

// Ascending keys are the draw order: bucket first, then priority (negative
// before zero), then depth, then order.
TEST(RenderSortKeyTest, KeysOrderByBucketPriorityDepthAndOrder) {
  // At equal bucket and priority, depth 150 gives 1023 and depth 10 gives 3890, so both come
  // before the plain key with 4095.
  const uint64_t ordered[] = {
      Make(0, -32768, 0),
      Make(0, -1, 1023),
      MakeBackToFront(0, 0, 0, 150.0f),  // far first
      MakeBackToFront(0, 0, 0, 10.0f),
      Make(0, 0, 0),
      Make(0, 0, 1),
      Make(0, 32767, 0),
      Make(1, -32768, 0),
      Make(3, 0, 0),
  };
  for (size_t i = 1; i < std::size(ordered); ++i) EXPECT_LT(ordered[i - 1], ordered[i]) << i;
}

}  // namespace
