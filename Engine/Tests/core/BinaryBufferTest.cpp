/*
 * Checks that a byte buffer owns its storage and that an empty one reports size 0 with a null
 * pointer. ByteStream supplies the stream calls, and its reading flag picks the direction, so the
 * same Serialize operation can write a buffer and then load it back. The stored form is a
 * four-byte count, lowest byte first, followed by the bytes. Bytes turns a buffer into a vector so
 * that contents compare by value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/BinaryBuffer.h"

namespace {

// A byte stream with the three calls the serialise operation makes, in the
// meta stream's byte order (little-endian).
struct ByteStream {
  std::vector<uint8_t> bytes;
  size_t position = 0;
  bool reading = false;

  void SerializeUInt32(uint32_t* value) {
    if (reading) {
      uint32_t v = 0;
      // The bytes 5, 0, 0, 0 give 5. The checked at() throws on a stream that is too short.
      for (int i = 0; i < 4; ++i) v |= uint32_t(bytes.at(position++)) << (8 * i);
      *value = v;
    } else {
      for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(*value >> (8 * i)));
    }
  }
  void Serialize(void* data, uint32_t count) {
    uint8_t* p = static_cast<uint8_t*>(data);
    if (reading) {
      // A failed ASSERT returns from this function only: the test is marked failed, but the caller
      // carries on with its data unfilled.
      ASSERT_LE(position + count, bytes.size());
      memcpy(p, bytes.data() + position, count);
      position += count;
    } else {
      bytes.insert(bytes.end(), p, p + count);
    }
  }
  // Moves the reading position only; writing appends at the end of the bytes wherever the position
  // stands.
  void Advance(uint32_t count) { position += count; }
};

std::vector<uint8_t> Bytes(const BinaryBuffer& b) {
  const uint8_t* p = static_cast<const uint8_t*>(b.GetData());
  return p == nullptr ? std::vector<uint8_t>() : std::vector<uint8_t>(p, p + b.GetSize());
}

}  // namespace

TEST(BinaryBuffer, SetDataCopiesZeroFillsOrEmpties) {
  const uint8_t source[5] = {1, 2, 3, 4, 5};
  BinaryBuffer buffer;
  EXPECT_EQ(buffer.GetData(), nullptr);
  EXPECT_EQ(buffer.GetSize(), 0);

  EXPECT_TRUE(buffer.SetData(5, source));
  EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  // The data must start on a 32-byte boundary, which is stricter than an ordinary allocation
  // usually guarantees.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.GetData()) % 32, 0u);

  EXPECT_TRUE(buffer.SetData(3, nullptr));
  EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{0, 0, 0}));

  // The source may be the buffer's own bytes.
  buffer.SetData(5, source);
  // Offset 3 of 1, 2, 3, 4, 5 leaves 4 and 5. They must be copied before the old storage is
  // released or overwritten.
  EXPECT_TRUE(buffer.SetData(2, static_cast<uint8_t*>(buffer.GetData()) + 3));
  EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{4, 5}));

  EXPECT_TRUE(buffer.SetData(0, source));
  EXPECT_EQ(buffer.GetData(), nullptr);
  EXPECT_EQ(buffer.GetSize(), 0);

  buffer.SetData(5, source);
  // A negative size fails and also empties the buffer; the five earlier bytes are not kept.
  EXPECT_FALSE(buffer.SetData(-1, source));
  EXPECT_EQ(buffer.GetSize(), 0);

  buffer.SetData(5, source);
  buffer.Clear();
  EXPECT_EQ(buffer.GetData(), nullptr);
  EXPECT_EQ(buffer.GetSize(), 0);
}

TEST(BinaryBuffer, CopiesOwnTheirBytes) {
  const uint8_t source[4] = {9, 8, 7, 6};
  BinaryBuffer original;
  original.SetData(4, source);
  BinaryBuffer copy(original);
  EXPECT_NE(copy.GetData(), original.GetData());
  EXPECT_EQ(Bytes(copy), Bytes(original));

  BinaryBuffer assigned;
  assigned.SetData(1, nullptr);
  assigned = original;
  // Cleared before the comparison, so the assigned buffer can only pass with bytes of its own. The
  // copy made from it further down starts from an empty buffer.
  original.Clear();
  EXPECT_EQ(Bytes(assigned), (std::vector<uint8_t>{9, 8, 7, 6}));
  assigned = assigned;
  EXPECT_EQ(Bytes(assigned), (std::vector<uint8_t>{9, 8, 7, 6}));

  BinaryBuffer fromEmpty(original);
  EXPECT_EQ(fromEmpty.GetData(), nullptr);
}

TEST(BinaryBuffer, StreamsAsCountAndBytes) {
  const struct {
    std::vector<uint8_t> content;
    std::vector<uint8_t> stream;
  } cases[] = {
      {{0xA1, 0xB2, 0xC3, 0xD4, 0xE5}, {5, 0, 0, 0, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5}},
      {{}, {0, 0, 0, 0}},
      {std::vector<uint8_t>(300, 7), {}},
  };
  for (const auto& c : cases) {
    BinaryBuffer buffer;
    buffer.SetData(static_cast<int32_t>(c.content.size()), c.content.data());
    ByteStream out;
    EXPECT_EQ(buffer.Serialize(out, false), 1);
    // The 300-byte case lists no expected stream, so it is checked by its length of 304 and by the
    // read back.
    if (!c.stream.empty()) {
      EXPECT_EQ(out.bytes, c.stream);
    }
    EXPECT_EQ(out.bytes.size(), 4 + c.content.size());

    // Reading back into a buffer that held 100 bytes leaves exactly the stored bytes.
    BinaryBuffer target;
    target.SetData(100, nullptr);
    ByteStream in{out.bytes, 0, true};
    EXPECT_EQ(target.Serialize(in, true), 1);
    EXPECT_EQ(Bytes(target), c.content);
    // Reading must use up the whole stream, count and content, and stop exactly at its end.
    EXPECT_EQ(in.position, out.bytes.size());
  }
}

TEST(BinaryBuffer, ReadingACountThatIsNoSizeFails) {
  BinaryBuffer target;
  target.SetData(8, nullptr);
  // The count reads as 0x80000000, which is negative as an int32_t. The load must return 0 and
  // also drop the eight bytes held before.
  ByteStream in{{0x00, 0x00, 0x00, 0x80, 1, 2, 3}, 0, true};
  EXPECT_EQ(target.Serialize(in, true), 0);
  EXPECT_EQ(target.GetData(), nullptr);
  EXPECT_EQ(target.GetSize(), 0);
}
