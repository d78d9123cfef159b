// The particle property sample table: blending between neighbours, the held
// last sample, clearing and zeroed allocation, and the stored form (the count,
// then exactly the samples) with damaged counts refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "meta/MetaStreamTestSupport.h"
#include "simulation/ParticlePropertySamples.h"
#include "types/EngineTypeRegistration.h"

namespace {

using metastreamtest::Bytes;

// Checks the particle property sample table in memory and through the meta stream. Fill writes a
// known formula into the table, Value repeats that formula for the expected side, and SampleAt
// reads a blended sample back. Write and Read carry a table through Meta::SerializeObject, which
// works from the type descriptions that the global environment registers before the tests run. The
// stream tests write a good table first and find the count by stepping back from the end of the
// bytes, since the samples come last.
class SamplesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { RegisterEngineTypes(); }
};
// Built during static initialisation, so gtest knows the environment before it runs any test;
// gtest then owns the object and deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SamplesEnvironment);

constexpr int32_t kValues = ParticlePropertySamples::kValuesPerSample;

// Sample s, value k holds 10 * s + k + 1 (distinct, never zero).
void Fill(ParticlePropertySamples& table, int32_t count) {
  // ASSERT_TRUE returns from Fill alone, not from the calling test. It keeps the loop below from
  // writing through a null array when the count is refused.
  ASSERT_TRUE(table.Allocate(count));
  for (int32_t s = 0; s < count; ++s)
    for (int32_t k = 0; k < kValues; ++k) table.GetSamples()[s * kValues + k] = 10.0f * s + k + 1;
}
float Value(int32_t s, int32_t k) { return 10.0f * s + k + 1; }

std::vector<float> SampleAt(const ParticlePropertySamples& table, float x) {
  // Fill never stores -1 and no blend of its values gives it, so an output that Sample leaves
  // unwritten shows up, even where zeros are expected.
  std::vector<float> out(kValues, -1.0f);
  table.Sample(out.data(), x);
  return out;
}

TEST(ParticlePropertySamples, BlendsNeighboursAndHoldsTheEnds) {
  ParticlePropertySamples table;
  Fill(table, 4);
  struct Case {
    float mX;
    int32_t mLower, mUpper;
    float mFraction;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The whole part of x picks the lower sample and the rest is the blend weight. For x = 2.25,
  // value 0 is 21 + (31 - 21) * 0.25 = 23.5.
  const Case cases[] = {
      {2.25f, 2, 3, 0.25f}, {0.0f, 0, 1, 0.0f}, {1.0f, 1, 2, 0.0f}, {2.0f, 2, 3, 0.0f}, {3.0f, 3, 3, 0.0f},
      {3.5f, 3, 3, 0.0f},    // the upper neighbour is held at the last sample
      {-2.0f, 0, 1, 0.0f}, {nan, 0, 1, 0.0f},  // before the table: the first sample
      {7.0f, 3, 3, 0.0f}, {1e9f, 3, 3, 0.0f}, {inf, 3, 3, 0.0f},  // beyond it: the last one, nothing outside read
  };
  for (const Case& c : cases) {
    const std::vector<float> out = SampleAt(table, c.mX);
    for (int32_t k = 0; k < kValues; ++k) {
      const float a = Value(c.mLower, k), b = Value(c.mUpper, k);
      EXPECT_EQ(out[k], a + (b - a) * c.mFraction) << "x " << c.mX << " value " << k;
    }
  }

  ParticlePropertySamples one;
  Fill(one, 1);
  for (float x : {0.0f, 0.5f, 0.999f})
    for (int32_t k = 0; k < kValues; ++k) EXPECT_EQ(SampleAt(one, x)[k], Value(0, k)) << x;

  ParticlePropertySamples empty;
  EXPECT_EQ(SampleAt(empty, 0.5f), std::vector<float>(kValues, 0.0f)) << "no samples: zeros, nothing read";
}

TEST(ParticlePropertySamples, AllocationZeroesAndRefusedCountsLeaveNoSamples) {
  ParticlePropertySamples table;
  table.Clear();
  EXPECT_EQ(table.GetSampleCount(), 0);
  EXPECT_EQ(table.GetSamples(), nullptr);

  Fill(table, 3);
  ASSERT_TRUE(table.Allocate(5));
  EXPECT_EQ(table.GetSampleCount(), 5);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(table.GetSamples()) % 32, 0u);
  for (int32_t i = 0; i < 5 * kValues; ++i) EXPECT_EQ(table.GetSamples()[i], 0.0f) << i;

  // Each refusal starts from a filled table, so the zero count and null pointer show that the old
  // samples were dropped.
  for (int32_t bad : {-1, std::numeric_limits<int32_t>::min(), 0x7FFFFFFF}) {
    Fill(table, 2);
    EXPECT_FALSE(table.Allocate(bad)) << bad;
    EXPECT_EQ(table.GetSampleCount(), 0) << bad;
    EXPECT_EQ(table.GetSamples(), nullptr) << bad;
  }
  table.Clear();
  EXPECT_EQ(table.GetSampleCount(), 0);
}

// The bytes are the return value, so the serialiser's result leaves through the pointer. Callers
// start it at -1, which a callback that never ran would leave in place.
Bytes Write(ParticlePropertySamples& table, int32_t* result) {
  return metastreamtest::WriteStream([&](MetaStream& stream) {
    *result = Meta::SerializeObject(&table, GetTypeDescription<ParticlePropertySamples>(), nullptr, &stream);
  });
}

int32_t Read(Bytes& bytes, ParticlePropertySamples& table) {
  MetaStream reader;
  // -1 keeps a stream that would not open apart from the serialiser's own 1 and 0.
  if (!reader.Open(metastreamtest::Over(bytes), MetaStream::eMode_Read, 0)) return -1;
  return Meta::SerializeObject(&table, GetTypeDescription<ParticlePropertySamples>(), nullptr, &reader);
}

TEST(ParticlePropertySamples, StoresTheCountThenExactlyItsSamples) {
  ParticlePropertySamples none, three;
  Fill(three, 3);
  int32_t result = -1;
  const Bytes empty = Write(none, &result);
  ASSERT_EQ(result, 1);
  Bytes full = Write(three, &result);
  ASSERT_EQ(result, 1);
  // Whatever the stream holds around the samples is in both sizes and cancels out, leaving 3 * 48
  // = 144 bytes.
  ASSERT_EQ(full.size(), empty.size() + 3 * 48) << "a count of 0 writes no sample bytes";
  const size_t samplesAt = full.size() - 3 * 48;
  EXPECT_EQ(metastreamtest::ReadU32(full, samplesAt - 4), 3u);
  EXPECT_EQ(std::memcmp(full.data() + samplesAt, three.GetSamples(), 3 * 48), 0) << "raw floats, in order";

  ParticlePropertySamples back;
  Fill(back, 7);  // the old array is replaced
  ASSERT_EQ(Read(full, back), 1);
  ASSERT_EQ(back.GetSampleCount(), 3);
  EXPECT_EQ(std::memcmp(back.GetSamples(), three.GetSamples(), 3 * 48), 0);

  // Read takes a non-const buffer, hence the copy. The table still holds three samples here, so a
  // stored count of 0 has to clear it.
  Bytes emptyCopy = empty;
  ASSERT_EQ(Read(emptyCopy, back), 1);
  EXPECT_EQ(back.GetSampleCount(), 0);
  EXPECT_EQ(back.GetSamples(), nullptr);
}

TEST(ParticlePropertySamples, ADamagedCountFailsTheReadAndLeavesTheTableEmpty) {
  ParticlePropertySamples three;
  Fill(three, 3);
  int32_t result = -1;
  const Bytes full = Write(three, &result);
  ASSERT_EQ(result, 1);
  const size_t countAt = full.size() - 3 * 48 - 4;
  struct Case {
    uint32_t mCount;
    int32_t mResult;
    int32_t mSamples;
  };
  // In the last case 0x05555556 * 48 is 0x100000020. Cut to 32 bits that is only 32 bytes, which
  // the stream does hold, so a size check made after the wrap would let the count through.
  const Case cases[] = {
      {2, 1, 2},            // fewer samples than follow: the first ones are read
      {4, 0, 0},            // more than the stream holds
      {0xFFFFFFFFu, 0, 0},  // negative
      {0x80000000u, 0, 0},
      {0x05555556u, 0, 0},  // its bytes do not fit in 32 bits
  };
  for (const Case& c : cases) {
    Bytes damaged = full;
    std::memcpy(damaged.data() + countAt, &c.mCount, 4);
    ParticlePropertySamples table;
    Fill(table, 2);
    EXPECT_EQ(Read(damaged, table), c.mResult) << c.mCount;
    EXPECT_EQ(table.GetSampleCount(), c.mSamples) << c.mCount;
    EXPECT_EQ(table.GetSamples() != nullptr, c.mSamples > 0) << c.mCount;
  }
}

}  // namespace
