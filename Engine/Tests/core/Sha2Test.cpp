/*
 * Checks the four SHA-2 digests and their HMACs against published values and against themselves.
 * Make wraps the separate C functions of one hash in a HashFunction, and the tests loop over these
 * wrappers, so one test body serves all four. Data goes in as std::string and comes back as
 * lowercase hex, which keeps failures readable. The expected values in the tables follow the order
 * of kAll: SHA-224, 256, 384, 512. The last test calls the SHA-256 HMAC directly, because it needs
 * restarts and buffers the wrapper does not expose.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/Sha2.h"

namespace {

// Writes the high half of each byte first, so 0x0b becomes "0b" and leading zeros are kept, as in
// the published digests.
std::string ToHex(const uint8_t* bytes, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < n; ++i) {
    hex.push_back(kDigits[bytes[i] >> 4]);
    hex.push_back(kDigits[bytes[i] & 15]);
  }
  return hex;
}

// The pointer borrows the string's storage. Passing a temporary is fine within a single call,
// since it lives until the end of the full expression.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// One hash function behind a uniform face, so each test runs over all four.
struct HashFunction {
  const char* name;
  uint32_t digestSize;
  // Hashes the whole message in a single call.
  std::string (*oneShot)(const std::string&);
  // Feeds the message in pieces of the given size, which must not be 0 or the loop would never
  // advance.
  std::string (*inChunks)(const std::string&, size_t chunk);
  // Returns the first macSize bytes of the HMAC, and also compares the one-shot and incremental
  // versions on the way.
  std::string (*mac)(const std::string& key, const std::string& message, uint32_t macSize);
};

// The C functions are template arguments and not function parameters, because the lambdas below
// must capture nothing to convert to plain function pointers. The context types come along so that
// the wrapper can declare them as locals.
template <typename Ctx, void (*Init)(Ctx*), void (*Update)(Ctx*, const uint8_t*, uint32_t),
          void (*Final)(Ctx*, uint8_t*), void (*OneShot)(const uint8_t*, uint32_t, uint8_t*),
          typename HmacCtx, void (*HmacInit)(HmacCtx*, const uint8_t*, uint32_t),
          void (*HmacUpdate)(HmacCtx*, const uint8_t*, uint32_t), void (*HmacFinal)(HmacCtx*, uint8_t*, uint32_t),
          void (*HmacOneShot)(const uint8_t*, uint32_t, const uint8_t*, uint32_t, uint8_t*, uint32_t),
          uint32_t kDigest>
HashFunction Make(const char* name) {
  return {
      name,
      kDigest,
      [](const std::string& m) {
        // 64 bytes is the SHA-512 digest, the largest of the four. Shorter digests use the front,
        // and kDigest limits what is turned into hex.
        uint8_t d[64];
        OneShot(Bytes(m), uint32_t(m.size()), d);
        return ToHex(d, kDigest);
      },
      [](const std::string& m, size_t chunk) {
        Ctx ctx;
        Init(&ctx);
        // The last piece is cut to what remains: 1000 bytes in chunks of 129 end with one of 97.
        // An empty message makes no Update call at all, so Init followed directly by Final is
        // covered too.
        for (size_t at = 0; at < m.size(); at += chunk)
          Update(&ctx, Bytes(m) + at, uint32_t(std::min(chunk, m.size() - at)));
        uint8_t d[64];
        Final(&ctx, d);
        return ToHex(d, kDigest);
      },
      [](const std::string& key, const std::string& m, uint32_t macSize) {
        uint8_t oneShot[64], incremental[64];
        HmacOneShot(Bytes(key), uint32_t(key.size()), Bytes(m), uint32_t(m.size()), oneShot, macSize);
        HmacCtx ctx;
        HmacInit(&ctx, Bytes(key), uint32_t(key.size()));
        // Seven divides neither 64 nor 128, so the pieces straddle block boundaries in messages
        // longer than a block.
        for (size_t at = 0; at < m.size(); at += 7) HmacUpdate(&ctx, Bytes(m) + at, uint32_t(std::min<size_t>(7, m.size() - at)));
        HmacFinal(&ctx, incremental, macSize);
        // A mismatch is reported here but does not stop the function. The one-shot result is still
        // returned, and the caller compares it with the published value.
        EXPECT_EQ(0, std::memcmp(oneShot, incremental, macSize)) << "incremental HMAC differs";
        return ToHex(oneShot, macSize);
      },
  };
}

const HashFunction kSha224 = Make<sha224_ctx, sha224_init, sha224_update, sha224_final, sha224, hmac_sha224_ctx,
                                  hmac_sha224_init, hmac_sha224_update, hmac_sha224_final, hmac_sha224, 28>("SHA-224");
const HashFunction kSha256 = Make<sha256_ctx, sha256_init, sha256_update, sha256_final, sha256, hmac_sha256_ctx,
                                  hmac_sha256_init, hmac_sha256_update, hmac_sha256_final, hmac_sha256, 32>("SHA-256");
const HashFunction kSha384 = Make<sha384_ctx, sha384_init, sha384_update, sha384_final, sha384, hmac_sha384_ctx,
                                  hmac_sha384_init, hmac_sha384_update, hmac_sha384_final, hmac_sha384, 48>("SHA-384");
const HashFunction kSha512 = Make<sha512_ctx, sha512_init, sha512_update, sha512_final, sha512, hmac_sha512_ctx,
                                  hmac_sha512_init, hmac_sha512_update, hmac_sha512_final, hmac_sha512, 64>("SHA-512");
// Tests index this array in step with their tables of expected values, so reordering it means
// reordering those tables.
const HashFunction* const kAll[] = {&kSha224, &kSha256, &kSha384, &kSha512};

// 56 bytes. Padding adds at least one marker byte and an 8-byte length, making 65, so a second
// 64-byte block is needed.
const std::string kTwoBlocks256 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// 112 bytes, the same case for the 128-byte blocks of SHA-384 and SHA-512: with a marker byte and
// a 16-byte length it comes to 129.
const std::string kTwoBlocks512 =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";

}  // namespace

// The examples of FIPS 180-2, plus the empty message.
TEST(Sha2, KnownDigests) {
  // Exactly 15625 blocks of 64 bytes, so the padding for SHA-224 and SHA-256 fills a block of its
  // own. With 128-byte blocks the message ends halfway through one.
  const std::string million(1000000, 'a');
  const struct {
    const HashFunction* f;
    // Null stands for the short message "abc", which is set up after the table.
    const std::string* message;
    const char* digest;
  } cases[] = {
      {&kSha224, nullptr, "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
      {&kSha256, nullptr, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {&kSha384, nullptr, "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
      {&kSha512, nullptr, "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
      {&kSha224, &kTwoBlocks256, "75388b16512776cc5dba5da1fd890150b0c6455cb4f58b1952522525"},
      {&kSha256, &kTwoBlocks256, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {&kSha384, &kTwoBlocks512, "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039"},
      {&kSha512, &kTwoBlocks512, "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
      {&kSha224, &million, "20794655980c91d8bbb4c1ea97618a4bf03f42581948b2ee4ee7ad67"},
      {&kSha256, &million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {&kSha384, &million, "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d8985"},
      {&kSha512, &million, "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
  };
  const std::string abc = "abc";
  for (const auto& c : cases) {
    const std::string& m = c.message ? *c.message : abc;
    EXPECT_EQ(c.f->oneShot(m), c.digest) << c.f->name << " over " << m.size() << " bytes";
  }
  const char* empty[] = {
      "d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f",
      "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
      "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b",
      "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e",
  };
  for (int i = 0; i < 4; ++i) EXPECT_EQ(kAll[i]->oneShot(""), empty[i]) << kAll[i]->name;
}

// Any split of the message into updates gives the one-shot digest, across the
// block boundaries and the one- or two-block padding cases.
TEST(Sha2, UpdatesInAnyChunksMatchOneShot) {
  std::string message;
  // The step of 7 is odd, so the byte values repeat only after 256 positions. Neighbouring blocks
  // therefore differ, and a block that is skipped or taken twice changes the digest.
  for (int i = 0; i < 1000; ++i) message.push_back(char(i * 7 + 3));
  for (const HashFunction* f : kAll) {
    // The lengths sit on both sides of each padding limit. With 64-byte blocks, 55 + 9 = 64 still
    // fits one block and 56 does not; with 128-byte blocks, 111 + 17 = 128 fits and 112 does not.
    for (size_t length : {0, 55, 56, 63, 64, 111, 112, 127, 128, 1000}) {
      const std::string m = message.substr(0, length);
      const std::string expected = f->oneShot(m);
      // Sizes just below, at and just above both block sizes leave the internal buffer partly
      // filled, exactly full or overrun. A chunk longer than the message passes it whole.
      for (size_t chunk : {1, 3, 63, 64, 65, 127, 128, 129, 1000})
        EXPECT_EQ(f->inChunks(m, chunk), expected) << f->name << " length " << length << " chunk " << chunk;
    }
  }
}

// RFC 4231, test cases 1 to 7, for all four functions (case 5 is truncated to 128
// bits; cases 6 and 7 have a 131-byte key, which is hashed first).
TEST(Sha2, HmacRfc4231) {
  // Longer than both block sizes, 64 and 128, so the key is hashed first in all four functions.
  const std::string longKey(131, '\xaa');
  std::string key4;
  // Bytes 0x01 to 0x19, the 25-byte key of case 4.
  for (int i = 1; i <= 25; ++i) key4.push_back(char(i));
  const struct {
    std::string key, data;
    // Length of the MAC in bytes, or 0 for the full digest. Case 5 uses 16, which is 128 bits.
    uint32_t truncate;
    const char* mac[4];
  } cases[] = {
      {std::string(20, '\x0b'), "Hi There", 0,
       {"896fb1128abbdf196832107cd49df33f47b4b1169912ba4f53684b22",
        "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7",
        "afd03944d84895626b0825f4ab46907f15f9dadbe4101ec682aa034c7cebc59cfaea9ea9076ede7f4af152e8b2fa9cb6",
        "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f1702e696c203a126854"}},
      {"Jefe", "what do ya want for nothing?", 0,
       {"a30e01098bc6dbbf45690f3a7e9e6d0f8bbea2a39e6148008fd05e44",
        "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843",
        "af45d2e376484031617f78d2b58a6b1b9c7ef464f5a01b47e42ec3736322445e8e2240ca5e69e2c78b3239ecfab21649",
        "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737"}},
      {std::string(20, '\xaa'), std::string(50, '\xdd'), 0,
       {"7fb3cb3588c6c1f6ffa9694d7d6ad2649365b0c1f65d69d1ec8333ea",
        "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe",
        "88062608d3e6ad8a0aa2ace014c8a86f0aa635d947ac9febe83ef4e55966144b2a5ab39dc13814b94e3ab6e101a34f27",
        "fa73b0089d56a284efb0f0756c890be9b1b5dbdd8ee81a3655f83e33b2279d39bf3e848279a722c806b485a47e67c807b946a337bee8942674278859e13292fb"}},
      {key4, std::string(50, '\xcd'), 0,
       {"6c11506874013cac6a2abc1bb382627cec6a90d86efc012de7afec5a",
        "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b",
        "3e8a69b7783c25851933ab6290af6ca77a9981480850009cc5577c6e1f573b4e6801dd23c4a7d679ccf8a386c674cffb",
        "b0ba465637458c6990e5a8c5f61d4af7e576d97ff94b872de76f8050361ee3dba91ca5c11aa25eb4d679275cc5788063a5f19741120c4f2de2adebeb10a298dd"}},
      {std::string(20, '\x0c'), "Test With Truncation", 16,
       {"0e2aea68a90c8d37c988bcdb9fca6fa8", "a3b6167473100ee06e0c796c2955552b", "3abf34c3503b2a23a46efc619baef897",
        "415fad6271580a531d4179bc891d87a6"}},
      {longKey, "Test Using Larger Than Block-Size Key - Hash Key First", 0,
       {"95e9a0db962095adaebe9b2d6f0dbce2d499f112f2d2b7273fa6870e",
        "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54",
        "4ece084485813e9088d2c63a041bc5b44f9ef1012a2b588f3cd11f05033ac4c60c2ef6ab4030fe8296248df163f44952",
        "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f3526b56d037e05f2598bd0fd2215d6a1e5295e64f73f63f0aec8b915a985d786598"}},
      {longKey,
       "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
       "hashed before being used by the HMAC algorithm.",
       0,
       {"3a854166ac5d9f023f54d517d0b39dbd946770db9c2b95c9f6f565d1",
        "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2",
        "6617178e941f020d351e2f254e8fd32c602420feb0b8fb9adccebb82461e99c5a678cc31e799176d3860e6110c46523e",
        "e37b6a775dc87dbaa4dfa9f96e5e3ffddebd71f8867289865df5a32d20cdc944b6022cac3c4982b10d5eeb55c3e4de15134676fb6de0446065c97440fa8c6a58"}},
  };
  // Counted from 1 so that a failure names the case by its number in the RFC.
  int number = 0;
  for (const auto& c : cases) {
    ++number;
    for (int i = 0; i < 4; ++i) {
      const uint32_t size = c.truncate ? c.truncate : kAll[i]->digestSize;
      EXPECT_EQ(kAll[i]->mac(c.key, c.data, size), c.mac[i]) << kAll[i]->name << " case " << number;
    }
  }
}

TEST(Sha2, HmacRestartShortMacAndEmptyInput) {
  const std::string key = "key";
  // shortMac is larger than a SHA-256 digest, so that writes beyond the 32nd byte can be seen.
  uint8_t full[32], again[32], shortMac[40];
  hmac_sha256_ctx ctx;
  hmac_sha256_init(&ctx, Bytes(key), 3);
  hmac_sha256_update(&ctx, Bytes(std::string("first message")), 13);
  hmac_sha256_final(&ctx, full, 32);
  // The context keeps what it derived from the key, so it can be restarted after a final without
  // passing the key again.
  hmac_sha256_reinit(&ctx);  // same key, fresh message
  hmac_sha256_final(&ctx, again, 32);
  EXPECT_EQ(ToHex(again, 32), "5d5d139563c95b5967b9bd9a8c9b233a9dedb45072794cd232dc1b74832607d0");  // empty message
  // The second restart follows a MAC over another message. Getting the first result again shows
  // that nothing of the earlier messages stays in the context.
  hmac_sha256_reinit(&ctx);
  hmac_sha256_update(&ctx, Bytes(std::string("first message")), 13);
  hmac_sha256_final(&ctx, again, 32);
  EXPECT_EQ(ToHex(full, 32), ToHex(again, 32));

  // A shorter MAC is the leading bytes; a longer request writes the digest only.
  std::memset(shortMac, 0xEE, sizeof shortMac);
  hmac_sha256(Bytes(key), 3, Bytes(std::string("first message")), 13, shortMac, 5);
  EXPECT_EQ(ToHex(shortMac, 5), ToHex(full, 5));
  // The filler byte right after the requested five must survive, which shows that the MAC is cut
  // before it is copied out.
  EXPECT_EQ(shortMac[5], 0xEE);
  hmac_sha256(Bytes(key), 3, Bytes(std::string("first message")), 13, shortMac, 40);
  EXPECT_EQ(ToHex(shortMac, 32), ToHex(full, 32));
  // A request for 40 bytes yields 32, and the rest of the buffer keeps its old content. Callers
  // must not treat those bytes as part of the MAC.
  EXPECT_EQ(shortMac[32], 0xEE);

  // Empty key and empty message are valid.
  uint8_t mac[32];
  // Null pointers go with lengths of 0 here, so neither the key nor the message may be read.
  hmac_sha256(nullptr, 0, nullptr, 0, mac, 32);
  EXPECT_EQ(ToHex(mac, 32), "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
  // Through the wrapper an empty message also takes the incremental path with no update between
  // init and final.
  EXPECT_EQ(kSha512.mac("key", "", 64),
            "84fa5aa0279bbc473267d05a53ea03310a987cecc4c1535ff29b6d76b8f1444a728df3aadb89d4a9a6709e1998f373566e8f824a8ca93b1821f0b69bc2a2f65e");
}
