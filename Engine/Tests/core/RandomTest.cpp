#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "core/Random.h"

namespace {

// Puts the global generator in a known state and restores the previous one after.
struct GlobalRandomState {
  Random saved = Random::Global();
  GlobalRandomState() { Random::Global() = Random(); }
  ~GlobalRandomState() { Random::Global() = saved; }
};

}  // namespace

TEST(Random, DefaultSequenceAndSeeding) {
  Random r;
  EXPECT_EQ(r.Next(), 3701687786u);
  EXPECT_EQ(r.Next(), 458299110u);
  EXPECT_EQ(r.Next(), 2500872618u);
  EXPECT_EQ(r.Next(), 3633119408u);

  const struct {
    uint32_t a, b, c, d;
    uint32_t x, y, z, w;
  } seeds[] = {
      {5, 0, 0, 0, 5, 25, 125, 625},
      {0, 0, 0, 0, 0, 0, 0, 0},
      {1, 2, 3, 4, 1, 2, 3, 4},
      {0x10000, 0, 7, 0, 0x10000, 0, 7, 0x70000},  // a*a wraps to 0 modulo 2^32
      {3, 0, 0, 9, 3, 9, 27, 9},
  };
  for (const auto& s : seeds) {
    Random seeded;
    seeded.Seed(s.a, s.b, s.c, s.d);
    EXPECT_EQ(seeded.x, s.x);
    EXPECT_EQ(seeded.y, s.y);
    EXPECT_EQ(seeded.z, s.z);
    EXPECT_EQ(seeded.w, s.w) << s.a;
    const Random constructed(s.a, s.b, s.c, s.d);
    EXPECT_EQ(constructed.w, s.w);
  }

  Random zero(0, 0, 0, 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(zero.Next(), 0u);

  // A copy continues the same sequence.
  Random original;
  original.Next();
  Random copy = original;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(copy.Next(), original.Next());
}

TEST(Random, RandomIntOrdersItsBoundsAndIncludesBoth) {
  GlobalRandomState state;
  const struct {
    int32_t a, b, lo, hi;
  } cases[] = {{1, 10, 1, 10}, {10, 1, 1, 10}, {5, 2, 2, 5}, {-3, 3, -3, 3}, {0, 1, 0, 1}};
  for (const auto& c : cases) {
    bool seenLo = false, seenHi = false;
    for (int i = 0; i < 400; ++i) {
      const Random before = Random::Global();
      const int32_t v = RandomInt(c.a, c.b);
      Random expected = before;
      EXPECT_EQ(v, c.lo + int32_t(expected.Next() % uint32_t(c.hi - c.lo + 1)));
      ASSERT_TRUE(v >= c.lo && v <= c.hi) << v;
      seenLo |= v == c.lo;
      seenHi |= v == c.hi;
    }
    EXPECT_TRUE(seenLo && seenHi) << c.a << ".." << c.b;
  }

  // Equal bounds still advance the generator.
  const Random before = Random::Global();
  EXPECT_EQ(RandomInt(3, 3), 3);
  Random advanced = before;
  advanced.Next();
  EXPECT_EQ(Random::Global().w, advanced.w);
}

// Over the whole 32-bit range hi - lo + 1 wraps to 0: the answer is lo + n, with no
// division by zero.
TEST(Random, RandomIntOverTheFullRange) {
  GlobalRandomState state;
  EXPECT_EQ(RandomInt(INT32_MIN, INT32_MAX), 1554204138);  // lo + 3701687786, wrapped
  EXPECT_EQ(RandomInt(INT32_MAX, INT32_MIN), int32_t(uint32_t(INT32_MIN) + 458299110u));
  // One short of the full range does not wrap.
  Random::Global() = Random();
  EXPECT_EQ(RandomInt(INT32_MIN + 1, INT32_MAX), int32_t(uint32_t(INT32_MIN + 1) + 3701687786u % 0xFFFFFFFFu));
}

TEST(Random, RandomFloatKeepsItsBoundsInOrder) {
  GlobalRandomState state;
  EXPECT_EQ(RandomFloat(10.0f, 20.0f), 18.618663787841797f);  // n = 3701687786
  EXPECT_EQ(RandomFloat(1.0f, 0.0f), 0.8932939171791077f);    // from 1 toward 0
  EXPECT_EQ(RandomFloat(-5.0f, 5.0f), 0.8227978348731995f);
  for (int i = 0; i < 1000; ++i) {
    const float up = RandomFloat(0.0f, 1.0f);
    EXPECT_TRUE(up >= 0.0f && up <= 1.0f) << up;
    const float down = RandomFloat(1.0f, 0.0f);
    EXPECT_TRUE(down >= 0.0f && down <= 1.0f) << down;
  }
  EXPECT_EQ(RandomFloat(2.5f, 2.5f), 2.5f);
}

TEST(Random, RandomSeedLeavesTheEngineSequenceAlone) {
  GlobalRandomState state;
  RandomSeed(7);
  const int first = std::rand();
  RandomSeed(7);
  EXPECT_EQ(std::rand(), first);
  RandomSeed(0);  // the current time
  EXPECT_EQ(Random::Global().Next(), 3701687786u);
}
