// Sha2: the hash functions SHA-224, SHA-256, SHA-384 and SHA-512 of FIPS 180-2, and
// HMAC (RFC 2104) over each of them. The engine uses hmac_sha256 for the script
// text hash; the rest of the family has the same shape for every digest size.
//
// Contexts are plain values owned by the caller: initialise, update any number of
// times, finalise. A context is used by one thread at a time; different contexts
// are independent. Nothing allocates. Counts are 32-bit; the total hashed through
// one context may exceed 4 GiB.
#pragma once

#include <cstdint>

constexpr uint32_t SHA224_DIGEST_SIZE = 28;
constexpr uint32_t SHA256_DIGEST_SIZE = 32;
constexpr uint32_t SHA384_DIGEST_SIZE = 48;
constexpr uint32_t SHA512_DIGEST_SIZE = 64;
constexpr uint32_t SHA224_BLOCK_SIZE = 64;
constexpr uint32_t SHA256_BLOCK_SIZE = 64;
constexpr uint32_t SHA384_BLOCK_SIZE = 128;
constexpr uint32_t SHA512_BLOCK_SIZE = 128;

struct sha256_ctx {
  uint32_t state[8];                      // chaining state
  uint8_t buffer[2 * SHA256_BLOCK_SIZE];  // bytes waiting, and room for the padding
  uint32_t buffered;                      // bytes waiting in buffer
  uint64_t total;                         // bytes hashed in whole blocks so far
};
struct sha512_ctx {
  uint64_t state[8];
  uint8_t buffer[2 * SHA512_BLOCK_SIZE];
  uint32_t buffered;
  uint64_t total;
};
using sha224_ctx = sha256_ctx;            // SHA-224 is SHA-256 with other start values, cut short
using sha384_ctx = sha512_ctx;            // SHA-384 is SHA-512 with other start values, cut short

void sha224_init(sha224_ctx* ctx);
void sha224_update(sha224_ctx* ctx, const uint8_t* message, uint32_t len);
void sha224_final(sha224_ctx* ctx, uint8_t* digest);        // writes 28 bytes
void sha224(const uint8_t* message, uint32_t len, uint8_t* digest);

void sha256_init(sha256_ctx* ctx);
void sha256_update(sha256_ctx* ctx, const uint8_t* message, uint32_t len);
void sha256_final(sha256_ctx* ctx, uint8_t* digest);        // writes 32 bytes
void sha256(const uint8_t* message, uint32_t len, uint8_t* digest);

void sha384_init(sha384_ctx* ctx);
void sha384_update(sha384_ctx* ctx, const uint8_t* message, uint32_t len);
void sha384_final(sha384_ctx* ctx, uint8_t* digest);        // writes 48 bytes
void sha384(const uint8_t* message, uint32_t len, uint8_t* digest);

void sha512_init(sha512_ctx* ctx);
void sha512_update(sha512_ctx* ctx, const uint8_t* message, uint32_t len);
void sha512_final(sha512_ctx* ctx, uint8_t* digest);        // writes 64 bytes
void sha512(const uint8_t* message, uint32_t len, uint8_t* digest);

// HMAC contexts: the inner and outer hash, both as they stand right after the key
// was applied (for reinit), and the two padded key blocks.
struct hmac_sha224_ctx {
  sha224_ctx inner, outer;                 // running
  sha224_ctx innerKeyed, outerKeyed;       // as they stand right after the key
  uint8_t innerPad[SHA224_BLOCK_SIZE], outerPad[SHA224_BLOCK_SIZE];  // key XOR 0x36, key XOR 0x5c
};
struct hmac_sha256_ctx {
  sha256_ctx inner, outer;                 // running
  sha256_ctx innerKeyed, outerKeyed;       // as they stand right after the key
  uint8_t innerPad[SHA256_BLOCK_SIZE], outerPad[SHA256_BLOCK_SIZE];  // key XOR 0x36, key XOR 0x5c
};
struct hmac_sha384_ctx {
  sha384_ctx inner, outer;                 // running
  sha384_ctx innerKeyed, outerKeyed;       // as they stand right after the key
  uint8_t innerPad[SHA384_BLOCK_SIZE], outerPad[SHA384_BLOCK_SIZE];  // key XOR 0x36, key XOR 0x5c
};
struct hmac_sha512_ctx {
  sha512_ctx inner, outer;                 // running
  sha512_ctx innerKeyed, outerKeyed;       // as they stand right after the key
  uint8_t innerPad[SHA512_BLOCK_SIZE], outerPad[SHA512_BLOCK_SIZE];  // key XOR 0x36, key XOR 0x5c
};

// For each: init with a key (a key longer than the block is hashed first), reinit
// to restart with the same key, update, final writing the first mac_size bytes of
// the MAC (a mac_size above the digest size writes the whole digest), and the
// one-shot form.
void hmac_sha224_init(hmac_sha224_ctx* ctx, const uint8_t* key, uint32_t key_size);
void hmac_sha224_reinit(hmac_sha224_ctx* ctx);
void hmac_sha224_update(hmac_sha224_ctx* ctx, const uint8_t* message, uint32_t message_len);
void hmac_sha224_final(hmac_sha224_ctx* ctx, uint8_t* mac, uint32_t mac_size);
void hmac_sha224(const uint8_t* key, uint32_t key_size, const uint8_t* message, uint32_t message_len,
                 uint8_t* mac, uint32_t mac_size);

void hmac_sha256_init(hmac_sha256_ctx* ctx, const uint8_t* key, uint32_t key_size);
void hmac_sha256_reinit(hmac_sha256_ctx* ctx);
void hmac_sha256_update(hmac_sha256_ctx* ctx, const uint8_t* message, uint32_t message_len);
void hmac_sha256_final(hmac_sha256_ctx* ctx, uint8_t* mac, uint32_t mac_size);
void hmac_sha256(const uint8_t* key, uint32_t key_size, const uint8_t* message, uint32_t message_len,
                 uint8_t* mac, uint32_t mac_size);

void hmac_sha384_init(hmac_sha384_ctx* ctx, const uint8_t* key, uint32_t key_size);
void hmac_sha384_reinit(hmac_sha384_ctx* ctx);
void hmac_sha384_update(hmac_sha384_ctx* ctx, const uint8_t* message, uint32_t message_len);
void hmac_sha384_final(hmac_sha384_ctx* ctx, uint8_t* mac, uint32_t mac_size);
void hmac_sha384(const uint8_t* key, uint32_t key_size, const uint8_t* message, uint32_t message_len,
                 uint8_t* mac, uint32_t mac_size);

void hmac_sha512_init(hmac_sha512_ctx* ctx, const uint8_t* key, uint32_t key_size);
void hmac_sha512_reinit(hmac_sha512_ctx* ctx);
void hmac_sha512_update(hmac_sha512_ctx* ctx, const uint8_t* message, uint32_t message_len);
void hmac_sha512_final(hmac_sha512_ctx* ctx, uint8_t* mac, uint32_t mac_size);
void hmac_sha512(const uint8_t* key, uint32_t key_size, const uint8_t* message, uint32_t message_len,
                 uint8_t* mac, uint32_t mac_size);
