// The writing and owning side of the bit buffer: owned zero-filled blocks,
// writes that keep the bits around them, whole-buffer appends, copies of an
// owned buffer, bounded writes, and the quantisers (smallest level that
// decodes at or above the value).
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "animation/values/BitBuffer.h"

TEST(BitBufferTest, AllocateOwnsAZeroFilledBlockThatFreeReturns) {
  BitBuffer b;
  EXPECT_FALSE(b.IsOwned());
  EXPECT_EQ(b.GetData(), nullptr);
  ASSERT_TRUE(b.Allocate(70));
  EXPECT_TRUE(b.IsOwned());
  EXPECT_EQ(b.GetSizeInBits(), 70u);
  EXPECT_EQ(b.GetSizeInBytes(), 9u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b.GetData()) % 4, 0u);
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(b.GetData()[i], 0u) << i;
  EXPECT_EQ(b.ReadBits(0, 32), 0u);
  ASSERT_TRUE(b.AllocateBytes(3));
  EXPECT_EQ(b.GetSizeInBits(), 24u);
  b.Free();
  EXPECT_FALSE(b.IsOwned());
  EXPECT_EQ(b.GetData(), nullptr);
  EXPECT_EQ(b.GetSizeInBits(), 0u);

  // Attached memory is the caller's: Free leaves it and the buffer alone.
  uint8_t bytes[4] = {0x12, 0x34, 0x56, 0x78};
  ASSERT_TRUE(b.Allocate(32));
  b.Attach(bytes, 4);  // frees the owned block first
  EXPECT_FALSE(b.IsOwned());
  b.Free();
  EXPECT_EQ(b.GetData(), bytes);
  EXPECT_EQ(b.ReadBits(0, 32), 0x78563412u);
}

TEST(BitBufferTest, WritesKeepTheBitsAroundThem) {
  BitBuffer b;
  ASSERT_TRUE(b.Allocate(96));
  // Ones everywhere, then fields written over them: every bit outside the
  // fields stays set.
  for (int i = 0; i < 3; ++i) b.WriteWord(0xFFFFFFFFu);
  EXPECT_EQ(b.GetPosition(), 96u);
  struct Field {
    uint32_t mAt, mWidth, mValue;
  };
  const Field fields[] = {{3, 5, 0x0A}, {13, 11, 0x2A5}, {30, 6, 0x15}, {40, 32, 0x12345678u}, {77, 1, 0}};
  for (const Field& f : fields) {
    b.SetPosition(f.mAt);
    b.WriteBits(f.mValue | (0xFFFFFFFFu << f.mWidth % 32) * (f.mWidth < 32), f.mWidth);  // high bits ignored
    EXPECT_EQ(b.GetPosition(), f.mAt + f.mWidth);
  }
  for (const Field& f : fields) EXPECT_EQ(b.ReadBits(f.mAt, f.mWidth), f.mValue) << f.mAt;
  const std::pair<uint32_t, uint32_t> untouched[] = {{0, 3}, {8, 5}, {24, 6}, {36, 4}, {72, 5}, {78, 18}};
  for (const auto& [at, width] : untouched) EXPECT_EQ(b.ReadBits(at, width), (1u << width) - 1u) << at;
  EXPECT_FALSE(b.HasFault());

  // The bare-array form writes the same bits.
  uint8_t bytes[12];
  for (uint8_t& x : bytes) x = 0xFF;
  for (const Field& f : fields) WriteBitsAt(bytes, f.mValue, f.mAt, f.mWidth);
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(bytes[i], b.GetData()[i]) << i;
}

TEST(BitBufferTest, WritesPastTheSizeAreRefusedAndMarked) {
  BitBuffer b;
  ASSERT_TRUE(b.Allocate(40));
  b.SetPosition(36);
  b.WriteBits(0xF, 4);  // the last bits fit
  EXPECT_FALSE(b.HasFault());
  b.WriteBits(1, 1);    // one past the end
  EXPECT_TRUE(b.HasFault());
  EXPECT_EQ(b.GetPosition(), 41u);
  ASSERT_TRUE(b.Allocate(64));
  b.WriteBits(0xFFFFFFFFu, 33);
  EXPECT_TRUE(b.HasFault());
  EXPECT_EQ(b.ReadBits(0, 32), 0u);
  EXPECT_EQ(b.ReadBits(32, 32), 0u);
}

TEST(BitBufferTest, AppendWritesTheWholeOtherBufferAtThePosition) {
  BitBuffer tail;
  ASSERT_TRUE(tail.Allocate(45));  // one whole word and 13 bits
  tail.WriteWord(0xCAFEF00Du);
  tail.WriteBits(0x1ABC, 13);
  BitBuffer b;
  ASSERT_TRUE(b.Allocate(128));
  b.WriteBits(0x5, 3);
  b.Append(tail);
  EXPECT_EQ(b.GetPosition(), 48u);
  EXPECT_EQ(tail.GetPosition(), 45u);
  EXPECT_EQ(b.ReadBits(0, 3), 0x5u);
  EXPECT_EQ(b.ReadBits(3, 32), 0xCAFEF00Du);
  EXPECT_EQ(b.ReadBits(35, 13), 0x1ABCu);
  EXPECT_EQ(b.ReadBits(48, 32), 0u);
}

TEST(BitBufferTest, CopiesOfAnOwnedBufferOwnTheirOwnBlock) {
  BitBuffer a;
  ASSERT_TRUE(a.Allocate(64));
  a.WriteWord(0x01020304u);
  BitBuffer copy(a);
  ASSERT_TRUE(copy.IsOwned());
  EXPECT_NE(copy.GetData(), a.GetData());
  EXPECT_EQ(copy.GetPosition(), 32u);
  copy.WriteWord(0xA0B0C0D0u);
  EXPECT_EQ(a.ReadBits(32, 32), 0u);
  EXPECT_EQ(copy.ReadBits(0, 32), 0x01020304u);
  BitBuffer moved(std::move(copy));
  EXPECT_TRUE(moved.IsOwned());
  EXPECT_EQ(moved.ReadBits(32, 32), 0xA0B0C0D0u);
  EXPECT_EQ(copy.GetData(), nullptr);  // NOLINT(bugprone-use-after-move): moved-from state is defined
  a = moved;                           // a's own block is freed, a copy taken
  EXPECT_EQ(a.ReadBits(32, 32), 0xA0B0C0D0u);
  EXPECT_NE(a.GetData(), moved.GetData());

  // A copy of an attached buffer reads the same memory and owns nothing.
  const uint8_t bytes[4] = {1, 2, 3, 4};
  BitBuffer attached;
  attached.Attach(bytes, 4);
  const BitBuffer view(attached);
  EXPECT_FALSE(view.IsOwned());
  EXPECT_EQ(view.GetData(), bytes);
}

TEST(BitBufferTest, QuantisersGiveTheFirstLevelNotBelowTheValue) {
  struct Row {
    float mV;
    uint32_t mBits;
    float mLo, mHi;
  };
  const Row rows[] = {{0.0f, 10, 0.0f, 1.0f},   {0.123f, 10, 0.0f, 1.0f}, {0.9999f, 10, 0.0f, 1.0f},
                      {1.0f, 10, 0.0f, 1.0f},   {1.5f, 4, 0.0f, 1.0f},    {-0.25f, 8, 0.0f, 2.0f},
                      {0.3f, 31, 0.0f, 0.7f},   {-0.5f, 6, -1.0f, 1.0f},  {0.999f, 16, -1.0f, 1.0f}};
  for (const Row& r : rows) {
    const uint32_t m = (1u << r.mBits) - 1u;
    const uint32_t q = QuantizeRange(r.mV, r.mBits, r.mLo, r.mHi);
    ASSERT_LE(q, m);
    if (q < m) {
      EXPECT_GE(DequantizeRange(q, r.mBits, r.mLo, r.mHi), r.mV) << r.mV;
    }
    if (q > 0 && r.mBits <= 16) {  // wider levels are finer than a float
      EXPECT_LT(DequantizeRange(q - 1, r.mBits, r.mLo, r.mHi), r.mV) << r.mV;
    }
    if (r.mLo == 0.0f) {
      const uint32_t u = QuantizeUnsigned(r.mV, r.mBits, r.mHi);
      ASSERT_LE(u, m);
      if (u < m) {
        EXPECT_GE(DequantizeUnsigned(u, r.mBits, r.mHi), r.mV) << r.mV;
      }
      if (u > 0 && r.mBits <= 16) {
        EXPECT_LT(DequantizeUnsigned(u - 1, r.mBits, r.mHi), r.mV) << r.mV;
      }
    }
  }
  // An empty range: every level decodes to its one value, so a value above
  // it takes the top level and any other the bottom one.
  EXPECT_EQ(QuantizeUnsigned(0.5f, 31, 0.0f), 0x7FFFFFFFu);
  EXPECT_EQ(QuantizeUnsigned(-0.5f, 31, 0.0f), 0u);
  EXPECT_EQ(QuantizeRange(2.5f, 31, 2.0f, 2.0f), 0x7FFFFFFFu);
  EXPECT_EQ(QuantizeRange(2.0f, 31, 2.0f, 2.0f), 0u);
}
