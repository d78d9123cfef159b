// The message envelope and its buffer: the bytes a message occupies, the
// capacity bound, and walking messages that start at odd addresses.
#include "sound/SoundMessageBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sound/SoundMessageKinds.h"

namespace SoundMessageBufferTest {

std::vector<uint8_t> Bytes(const SoundMessageBuffer& buffer, uint32_t from, uint32_t count) {
  return std::vector<uint8_t>(buffer.GetData() + from, buffer.GetData() + from + count);
}

TEST(SoundMessageBuffer, AMessageIsKindSizeFourUnusedBytesThenThePayload) {
  SoundMessageBuffer buffer(64);
  const uint8_t payload[3] = {0xA1, 0xB2, 0xC3};
  ASSERT_TRUE(buffer.Post(Symbol(0x1122334455667788ull), payload, 3));
  EXPECT_EQ(buffer.GetLength(), 19u);
  EXPECT_EQ(Bytes(buffer, 0, 12), (std::vector<uint8_t>{0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,  // kind
                                                        0x03, 0x00, 0x00, 0x00}));                      // size
  EXPECT_EQ(Bytes(buffer, 16, 3), (std::vector<uint8_t>{0xA1, 0xB2, 0xC3}));  // bytes 12-15 carry nothing
  // The next header follows the payload at once: byte 19, an odd address.
  ASSERT_TRUE(buffer.Post(Symbol(0x0102030405060708ull), nullptr, 0));
  EXPECT_EQ(buffer.GetLength(), 35u);
  EXPECT_EQ(Bytes(buffer, 19, 12), (std::vector<uint8_t>{8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0, 0}));
}

TEST(SoundMessageBuffer, AcceptsAnExactFitAndRefusesOneByteMoreWithoutWriting) {
  struct Case {
    uint32_t capacity;
    std::vector<uint32_t> sizes;  // posted in turn
    std::vector<bool> accepted;
    uint32_t length;              // bytes in use afterwards
  };
  const Case cases[] = {
      {64, {48}, {true}, 64},                    // 16 + 48 fills it exactly
      {64, {49}, {false}, 0},                    // one byte over
      {64, {20, 12}, {true, true}, 64},          // two messages, exact
      {64, {20, 13, 12}, {true, false, true}, 64},  // a refusal leaves room for what fits
      {16, {0, 0}, {true, false}, 16},           // header-only messages
      {1024, {0xFFFFFFFFu}, {false}, 0},         // a size that would wrap the sum
  };
  std::vector<uint8_t> payload(64, 0x5A);
  for (const Case& c : cases) {
    SoundMessageBuffer buffer(c.capacity);
    for (size_t i = 0; i < c.sizes.size(); ++i)
      EXPECT_EQ(buffer.Post(SoundMessageKind::kStopChannel, payload.data(), c.sizes[i]), c.accepted[i])
          << "capacity " << c.capacity << ", message " << i;
    EXPECT_EQ(buffer.GetLength(), c.length) << "capacity " << c.capacity;
  }
}

TEST(SoundMessageBuffer, WalksMessagesAtOddAddressesAndStopsAtTheEnd) {
  SoundMessageBuffer buffer(256);
  const uint8_t mute = 1;
  const int32_t channel = -123456;
  const uint8_t three[3] = {7, 8, 9};
  ASSERT_TRUE(buffer.Post(SoundMessageKind::kMuteSystem, &mute, 1));
  ASSERT_TRUE(buffer.Post(SoundMessageKind::kStopChannel, &channel, 4));  // header at byte 17
  ASSERT_TRUE(buffer.Post(SoundMessageKind::kInitComplete, three, 3));
  ASSERT_TRUE(buffer.Post(SoundMessageKind::kSynchronize, nullptr, 0));

  Symbol kind;
  const uint8_t* cursor = nullptr;
  ASSERT_TRUE(buffer.NextMessage(kind, cursor));
  EXPECT_EQ(kind, SoundMessageKind::kMuteSystem);
  EXPECT_EQ(SoundMessageBuffer::PayloadSize(cursor), 1u);
  EXPECT_EQ(*cursor, 1);
  ASSERT_TRUE(buffer.NextMessage(kind, cursor));
  EXPECT_EQ(kind, SoundMessageKind::kStopChannel);
  EXPECT_EQ(cursor - buffer.GetData(), 33);
  int32_t read;
  std::memcpy(&read, cursor, 4);
  EXPECT_EQ(read, channel);
  ASSERT_TRUE(buffer.NextMessage(kind, cursor));
  EXPECT_EQ(kind, SoundMessageKind::kInitComplete);
  EXPECT_EQ(std::vector<uint8_t>(cursor, cursor + 3), (std::vector<uint8_t>{7, 8, 9}));
  ASSERT_TRUE(buffer.NextMessage(kind, cursor));
  EXPECT_EQ(kind, SoundMessageKind::kSynchronize);
  EXPECT_EQ(SoundMessageBuffer::PayloadSize(cursor), 0u);
  EXPECT_FALSE(buffer.NextMessage(kind, cursor));

  // Reset empties it: fewer than 16 bytes in use ends a walk at once.
  buffer.Reset();
  EXPECT_TRUE(buffer.IsEmpty());
  cursor = nullptr;
  EXPECT_FALSE(buffer.NextMessage(kind, cursor));
  EXPECT_EQ(cursor, nullptr);
}

TEST(SoundMessageBuffer, RefusesAPayloadSizeWithoutBytes) {
  SoundMessageBuffer buffer(64);
  EXPECT_FALSE(buffer.Post(SoundMessageKind::kStopChannel, nullptr, 4));
  EXPECT_TRUE(buffer.IsEmpty());
}

}  // namespace SoundMessageBufferTest
