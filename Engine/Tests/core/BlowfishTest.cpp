#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/Blowfish.h"
#include "core/EngineKeys.h"

namespace {

std::string FromHex(const char* hex) {
  std::string bytes;
  for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) bytes.push_back(char(std::stoul(std::string(hex + i, 2), nullptr, 16)));
  return bytes;
}

// One block through an instance's standard operation, as a 64-bit number.
uint64_t Encipher(const Blowfish& bf, uint64_t block) {
  uint32_t left = uint32_t(block >> 32), right = uint32_t(block);
  bf.EncryptBlock(left, right);
  return uint64_t(left) << 32 | right;
}

// Restores the engine's default key and shared instance whatever a test did.
struct SharedInstanceGuard {
  ~SharedInstanceGuard() {
    Blowfish::ReleaseInstance();
    SetEngineCipherKey(nullptr);
  }
};

}  // namespace

// Published test vectors whose keys hold no zero byte (a key is a zero-terminated
// text), among them keys of 1, 8, 16, 17 and 26 bytes.
TEST(Blowfish, PublishedVectors) {
  const struct {
    std::string key;
    uint64_t plain, cipher;
  } cases[] = {
      {FromHex("FFFFFFFFFFFFFFFF"), 0xFFFFFFFFFFFFFFFFull, 0x51866FD5B85ECB8Aull},
      {FromHex("1111111111111111"), 0x1111111111111111ull, 0x2466DD878B963C9Dull},
      {FromHex("0123456789ABCDEF"), 0x1111111111111111ull, 0x61F9C3802281B096ull},
      {FromHex("1111111111111111"), 0x0123456789ABCDEFull, 0x7D0CC630AFDA1EC7ull},
      {FromHex("FEDCBA9876543210"), 0x0123456789ABCDEFull, 0x0ACEAB0FC6A0A28Dull},
      {FromHex("7CA110454A1A6E57"), 0x01A1D6D039776742ull, 0x59C68245EB05282Bull},
      {FromHex("0131D9619DC1376E"), 0x5CD54CA83DEF57DAull, 0xB1B8CC0B250F09A0ull},
      {FromHex("F0"), 0xFEDCBA9876543210ull, 0xF9AD597C49DB005Eull},
      {FromHex("F0E1D2C3B4A59687"), 0xFEDCBA9876543210ull, 0xE87A244E2CC85E82ull},
      {FromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F"), 0xFEDCBA9876543210ull, 0x93142887EE3BE15Cull},
      {"Who is John Galt?", 0xFEDCBA9876543210ull, 0xCC91732B8022F684ull},
      {"abcdefghijklmnopqrstuvwxyz", 0x424C4F5746495348ull /* "BLOWFISH" */, 0x324ED0FEF413A203ull},
  };
  for (const auto& c : cases) {
    const Blowfish bf(c.key.c_str());
    EXPECT_EQ(Encipher(bf, c.plain), c.cipher) << std::hex << c.plain;
    uint32_t left = uint32_t(c.cipher >> 32), right = uint32_t(c.cipher);
    bf.DecryptBlock(left, right);
    EXPECT_EQ(uint64_t(left) << 32 | right, c.plain) << std::hex << c.cipher;
  }
}

TEST(Blowfish, EmptyKeyLeavesInitialTablesAndMixKeyContinuesFromCurrentTables) {
  const Blowfish empty("");
  EXPECT_EQ(Encipher(empty, 0), 0x706D9FCC1792D23Aull);  // the pi tables, unkeyed
  Blowfish keyedNull(nullptr);
  EXPECT_EQ(Encipher(keyedNull, 0), 0x706D9FCC1792D23Aull);

  Blowfish mixed("");
  mixed.MixKey("");  // an empty key changes nothing
  EXPECT_EQ(Encipher(mixed, 0), 0x706D9FCC1792D23Aull);
  mixed.MixKey("Who is John Galt?");  // from the initial tables this is the key schedule
  EXPECT_EQ(Encipher(mixed, 0xFEDCBA9876543210ull), 0xCC91732B8022F684ull);

  Blowfish twice("Who is John Galt?");
  twice.MixKey("Who is John Galt?");  // continues from the keyed tables: a different cipher
  EXPECT_NE(Encipher(twice, 0xFEDCBA9876543210ull), 0xCC91732B8022F684ull);
  twice.SetKey("Who is John Galt?");  // SetKey starts again from the initial tables
  EXPECT_EQ(Encipher(twice, 0xFEDCBA9876543210ull), 0xCC91732B8022F684ull);
}

TEST(Blowfish, BufferOperations) {
  const Blowfish bf("Engine test key");

  // The engine's subkey order is pinned: files written with it must stay readable.
  uint8_t pinned[16];
  std::memcpy(pinned, "0123456789abcdef", 16);
  ASSERT_TRUE(bf.EncryptBlocks(pinned, 16));
  const uint8_t expected[16] = {0xfd, 0x7f, 0xd8, 0x49, 0x10, 0xd8, 0x52, 0x24,
                                0x2e, 0x0a, 0xa2, 0xda, 0x23, 0x0d, 0x74, 0xb9};
  EXPECT_EQ(0, std::memcmp(pinned, expected, 16));

  // Round trip for every multiple of 8 up to 64 bytes.
  std::mt19937 gen(3);
  for (uint32_t length = 0; length <= 64; length += 8) {
    std::vector<uint8_t> data(length), original;
    for (auto& b : data) b = uint8_t(gen());
    original = data;
    ASSERT_TRUE(bf.EncryptBlocks(data.data(), length));
    if (length) {
      EXPECT_NE(data, original);
    }
    ASSERT_TRUE(bf.DecryptBlocks(data.data(), length));
    EXPECT_EQ(data, original) << length;
  }

  // Blocks are independent: equal plaintext blocks give equal ciphertext blocks.
  uint8_t twoBlocks[16];
  std::memcpy(twoBlocks, "SameSameSameSame", 16);
  ASSERT_TRUE(bf.EncryptBlocks(twoBlocks, 16));
  EXPECT_EQ(0, std::memcmp(twoBlocks, twoBlocks + 8, 8));

  // The buffer form is not the standard single-block form.
  uint8_t block[8] = {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11};
  const Blowfish standard(FromHex("1111111111111111").c_str());
  ASSERT_TRUE(standard.EncryptBlocks(block, 8));
  uint32_t left, right;
  std::memcpy(&left, block, 4);
  std::memcpy(&right, block + 4, 4);
  EXPECT_NE(uint64_t(left) << 32 | right, 0x2466DD878B963C9Dull);
}

// A length that is not a multiple of 8 is refused, not silently left in plain text.
TEST(Blowfish, LengthNotMultipleOfEightIsRefused) {
  const Blowfish bf("Engine test key");
  for (uint32_t length : {1u, 7u, 12u, 15u}) {
    uint8_t data[16];
    for (int i = 0; i < 16; ++i) data[i] = uint8_t(i);
    EXPECT_FALSE(bf.EncryptBlocks(data, length)) << length;
    EXPECT_FALSE(bf.DecryptBlocks(data, length)) << length;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(data[i], uint8_t(i)) << length;
  }
  EXPECT_TRUE(bf.EncryptBlocks(nullptr, 0));
}

TEST(Blowfish, ReferenceCounting) {
  Blowfish* bf = new Blowfish("k");
  EXPECT_EQ(bf->GetRefCount(), 0);
  EXPECT_EQ(bf->AddRef(), 1);
  EXPECT_EQ(bf->AddRef(), 2);
  EXPECT_EQ(Blowfish::Release(bf), 1);
  EXPECT_EQ(Blowfish::Release(bf), 0);  // freed here; the address sanitizer checks the rest
  EXPECT_EQ(Blowfish::Release(nullptr), 0);
}

TEST(Blowfish, SharedInstanceUsesTheEngineKey) {
  SharedInstanceGuard guard;
  Blowfish::ReleaseInstance();
  Blowfish* shared = Blowfish::GetInstance();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->GetRefCount(), 1);
  EXPECT_EQ(Blowfish::GetInstance(), shared);

  Blowfish::InitSharedInstance();
  const Blowfish byDefaultKey(GetEngineCipherKey());
  EXPECT_EQ(Encipher(*shared, 42), Encipher(byDefaultKey, 42));

  // A project key replaces the built-in one.
  SetEngineCipherKey("project key");
  Blowfish::ResetToEngineKey(shared);
  EXPECT_EQ(Encipher(*shared, 42), Encipher(Blowfish("project key"), 42));
  EXPECT_NE(Encipher(*shared, 42), Encipher(byDefaultKey, 42));

  // A holder keeps the instance alive past the release of the shared pointer.
  shared->AddRef();
  Blowfish::ReleaseInstance();
  EXPECT_EQ(shared->GetRefCount(), 1);
  EXPECT_NE(Blowfish::GetInstance(), nullptr);
  Blowfish::Release(shared);
}

TEST(Blowfish, ThreadsShareOneKeyedInstance) {
  const Blowfish bf("shared by threads");
  std::vector<uint8_t> reference(4096, 0x5A);
  ASSERT_TRUE(bf.EncryptBlocks(reference.data(), uint32_t(reference.size())));
  std::vector<std::vector<uint8_t>> results(4, std::vector<uint8_t>(4096, 0x5A));
  std::vector<std::thread> threads;
  for (auto& r : results)
    threads.emplace_back([&bf, &r] { (void)bf.EncryptBlocks(r.data(), uint32_t(r.size())); });
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, reference);
}
