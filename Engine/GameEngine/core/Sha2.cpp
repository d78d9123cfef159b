/*
 * Hashes messages with the four SHA-2 sizes and computes HMACs over them. Each public function
 * forwards to a template that takes the word type from the context's state array and, through it,
 * the block size, round count and constants. Init loads the start values, Update compresses whole
 * blocks and keeps the tail in the buffer, and Final pads that tail and writes out the state. An
 * HMAC runs two such contexts, one inside the other. Final uses up the context it is given, so
 * another message needs an init or, for an HMAC, a reinit first.
 */
#include "core/Sha2.h"

#include <cstring>
#include <type_traits>

// Written from FIPS 180-2: one compression function per word size, shared by the
// two digest sizes of that word size, and one HMAC (RFC 2104) shape over all four.

namespace {

// First 32 bits of the fractional parts of the cube roots of the first 64 primes.
constexpr uint32_t kK256[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// Fractional parts of the square roots of the first 8 primes (first 32 bits).
constexpr uint32_t kH256[8] = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

// Second 32 bits of the fractional parts of the square roots of the 9th to 16th primes.
constexpr uint32_t kH224[8] = {
    0xc1059ed8, 0x367cd507, 0x3070dd17, 0xf70e5939, 0xffc00b31, 0x68581511, 0x64f98fa7, 0xbefa4fa4,
};

// First 64 bits of the fractional parts of the cube roots of the first 80 primes.
constexpr uint64_t kK512[80] = {
    0x428a2f98d728ae22ull, 0x7137449123ef65cdull, 0xb5c0fbcfec4d3b2full, 0xe9b5dba58189dbbcull,
    0x3956c25bf348b538ull, 0x59f111f1b605d019ull, 0x923f82a4af194f9bull, 0xab1c5ed5da6d8118ull,
    0xd807aa98a3030242ull, 0x12835b0145706fbeull, 0x243185be4ee4b28cull, 0x550c7dc3d5ffb4e2ull,
    0x72be5d74f27b896full, 0x80deb1fe3b1696b1ull, 0x9bdc06a725c71235ull, 0xc19bf174cf692694ull,
    0xe49b69c19ef14ad2ull, 0xefbe4786384f25e3ull, 0x0fc19dc68b8cd5b5ull, 0x240ca1cc77ac9c65ull,
    0x2de92c6f592b0275ull, 0x4a7484aa6ea6e483ull, 0x5cb0a9dcbd41fbd4ull, 0x76f988da831153b5ull,
    0x983e5152ee66dfabull, 0xa831c66d2db43210ull, 0xb00327c898fb213full, 0xbf597fc7beef0ee4ull,
    0xc6e00bf33da88fc2ull, 0xd5a79147930aa725ull, 0x06ca6351e003826full, 0x142929670a0e6e70ull,
    0x27b70a8546d22ffcull, 0x2e1b21385c26c926ull, 0x4d2c6dfc5ac42aedull, 0x53380d139d95b3dfull,
    0x650a73548baf63deull, 0x766a0abb3c77b2a8ull, 0x81c2c92e47edaee6ull, 0x92722c851482353bull,
    0xa2bfe8a14cf10364ull, 0xa81a664bbc423001ull, 0xc24b8b70d0f89791ull, 0xc76c51a30654be30ull,
    0xd192e819d6ef5218ull, 0xd69906245565a910ull, 0xf40e35855771202aull, 0x106aa07032bbd1b8ull,
    0x19a4c116b8d2d0c8ull, 0x1e376c085141ab53ull, 0x2748774cdf8eeb99ull, 0x34b0bcb5e19b48a8ull,
    0x391c0cb3c5c95a63ull, 0x4ed8aa4ae3418acbull, 0x5b9cca4f7763e373ull, 0x682e6ff3d6b2b8a3ull,
    0x748f82ee5defb2fcull, 0x78a5636f43172f60ull, 0x84c87814a1f0ab72ull, 0x8cc702081a6439ecull,
    0x90befffa23631e28ull, 0xa4506cebde82bde9ull, 0xbef9a3f7b2c67915ull, 0xc67178f2e372532bull,
    0xca273eceea26619cull, 0xd186b8c721c0c207ull, 0xeada7dd6cde0eb1eull, 0xf57d4f7fee6ed178ull,
    0x06f067aa72176fbaull, 0x0a637dc5a2c898a6ull, 0x113f9804bef90daeull, 0x1b710b35131c471bull,
    0x28db77f523047d84ull, 0x32caab7b40c72493ull, 0x3c9ebe0a15c9bebcull, 0x431d67c49c100d4cull,
    0x4cc5d4becb3e42b6ull, 0x597f299cfc657e2aull, 0x5fcb6fab3ad6faecull, 0x6c44198c4a475817ull,
};

// Fractional parts of the square roots of the first 8 primes (64 bits).
constexpr uint64_t kH512[8] = {
    0x6a09e667f3bcc908ull, 0xbb67ae8584caa73bull, 0x3c6ef372fe94f82bull, 0xa54ff53a5f1d36f1ull,
    0x510e527fade682d1ull, 0x9b05688c2b3e6c1full, 0x1f83d9abfb41bd6bull, 0x5be0cd19137e2179ull,
};

// Fractional parts of the square roots of the 9th to 16th primes (64 bits).
constexpr uint64_t kH384[8] = {
    0xcbbb9d5dc1059ed8ull, 0x629a292a367cd507ull, 0x9159015a3070dd17ull, 0x152fecd8f70e5939ull,
    0x67332667ffc00b31ull, 0x8eb44a8768581511ull, 0xdb0c2e0d64f98fa7ull, 0x47b5481dbefa4fa4ull,
};

// n must lie strictly between 0 and the word's width: at 0 the left shift would be by the full
// width, which is undefined. Rotr<uint32_t>(1, 2) gives 0x40000000.
template <typename Word>
constexpr Word Rotr(Word x, unsigned n) {
  return Word(x >> n) | Word(x << (sizeof(Word) * 8 - n));
}

// The parameters of one word size.
template <typename Word>
struct Family;

// The 32-bit words of SHA-224 and SHA-256. kRounds must equal the number of entries in kK, because
// Compress indexes the table by round.
template <>
struct Family<uint32_t> {
  static constexpr uint32_t kBlock = 64;
  static constexpr uint32_t kLengthBytes = 8;  // message length field
  static constexpr int kRounds = 64;
  static constexpr const uint32_t* kK = kK256;
  static uint32_t BigSigma0(uint32_t x) { return Rotr(x, 2) ^ Rotr(x, 13) ^ Rotr(x, 22); }
  static uint32_t BigSigma1(uint32_t x) { return Rotr(x, 6) ^ Rotr(x, 11) ^ Rotr(x, 25); }
  // The small sigmas end in a plain shift, not a third rotation, so bits do fall off the low end
  // here.
  static uint32_t SmallSigma0(uint32_t x) { return Rotr(x, 7) ^ Rotr(x, 18) ^ (x >> 3); }
  static uint32_t SmallSigma1(uint32_t x) { return Rotr(x, 17) ^ Rotr(x, 19) ^ (x >> 10); }
};

// The 64-bit words of SHA-384 and SHA-512. The length field is twice as wide, which is why Final
// has a separate step for its upper half.
template <>
struct Family<uint64_t> {
  static constexpr uint32_t kBlock = 128;
  static constexpr uint32_t kLengthBytes = 16;
  static constexpr int kRounds = 80;
  static constexpr const uint64_t* kK = kK512;
  static uint64_t BigSigma0(uint64_t x) { return Rotr(x, 28) ^ Rotr(x, 34) ^ Rotr(x, 39); }
  static uint64_t BigSigma1(uint64_t x) { return Rotr(x, 14) ^ Rotr(x, 18) ^ Rotr(x, 41); }
  static uint64_t SmallSigma0(uint64_t x) { return Rotr(x, 1) ^ Rotr(x, 8) ^ (x >> 7); }
  static uint64_t SmallSigma1(uint64_t x) { return Rotr(x, 19) ^ Rotr(x, 61) ^ (x >> 6); }
};

// Building the word byte by byte gives the same value on every host byte order and needs no
// alignment of p. The bytes 12 34 56 78 (hex) load as 0x12345678.
template <typename Word>
inline Word LoadBigEndian(const uint8_t* p) {
  Word v = 0;
  for (size_t i = 0; i < sizeof(Word); ++i) v = Word(v << 8) | p[i];
  return v;
}

template <typename Word>
inline void StoreBigEndian(uint8_t* p, Word v) {
  // Runs from the last byte to the first, since the low byte of v belongs at the end. The test
  // comes before the decrement, so the unsigned index stops after 0 without being used wrapped.
  for (size_t i = sizeof(Word); i-- > 0;) {
    p[i] = uint8_t(v);
    v = Word(v >> 8);
  }
}

// Hashes `count` whole blocks into the state.
template <typename Word>
void Compress(Word (&state)[8], const uint8_t* blocks, size_t count) {
  using F = Family<Word>;
  Word w[F::kRounds];
  // A count of 0 leaves the state as it is; Update relies on this when no whole block is left.
  for (size_t b = 0; b < count; ++b, blocks += F::kBlock) {
    for (int t = 0; t < 16; ++t) w[t] = LoadBigEndian<Word>(blocks + t * sizeof(Word));
    // Stretches the 16 message words to one per round. The sums are meant to wrap at the word
    // size, as are those in the rounds below.
    for (int t = 16; t < F::kRounds; ++t)
      w[t] = F::SmallSigma1(w[t - 2]) + w[t - 7] + F::SmallSigma0(w[t - 15]) + w[t - 16];
    Word a = state[0], bb = state[1], c = state[2], d = state[3];
    Word e = state[4], f = state[5], g = state[6], h = state[7];
    for (int t = 0; t < F::kRounds; ++t) {
      // The bracketed term takes each bit from f where e has a 1 and from g where it has a 0; the
      // one in t2 takes the majority of a, bb and c.
      const Word t1 = h + F::BigSigma1(e) + ((e & f) ^ (~e & g)) + F::kK[t] + w[t];
      const Word t2 = F::BigSigma0(a) + ((a & bb) ^ (a & c) ^ (bb & c));
      // The order matters: each variable is handed on before it is overwritten, and e needs the
      // old d, so it is set before d takes c.
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = bb;
      bb = a;
      a = t1 + t2;
    }
    // Adding to the old state, rather than replacing it, chains this block to all the blocks
    // before it.
    state[0] += a;
    state[1] += bb;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

// The buffer is not cleared, because only its first `buffered` bytes are ever read and Final
// zeroes the rest of what it uses.
template <typename Ctx, typename Word>
void Init(Ctx* ctx, const Word (&start)[8]) {
  std::memcpy(ctx->state, start, sizeof ctx->state);
  ctx->buffered = 0;
  ctx->total = 0;
}

// Between calls `buffered` stays below one block and `total` is a multiple of the block size;
// their sum is the message length so far. With SHA-256, 100 bytes leave total 64 and buffered 36.
// A further 50 complete that block with 28, giving total 128 and buffered 22.
template <typename Ctx>
void Update(Ctx* ctx, const uint8_t* message, uint32_t len) {
  using Word = std::remove_reference_t<decltype(ctx->state[0])>;
  constexpr uint32_t kBlock = Family<Word>::kBlock;
  // Returning here keeps a null message of length 0 away from memcpy.
  if (len == 0) return;
  if (ctx->buffered + len < kBlock) {
    std::memcpy(ctx->buffer + ctx->buffered, message, len);
    ctx->buffered += len;
    return;
  }
  if (ctx->buffered) {  // complete the waiting block first
    const uint32_t fill = kBlock - ctx->buffered;
    std::memcpy(ctx->buffer + ctx->buffered, message, fill);
    Compress(ctx->state, ctx->buffer, 1);
    ctx->total += kBlock;
    message += fill;
    len -= fill;
    ctx->buffered = 0;
  }
  const uint32_t whole = len / kBlock;
  // Whole blocks are read straight from the caller's memory; only the tail is copied.
  Compress(ctx->state, message, whole);
  ctx->total += uint64_t(whole) * kBlock;
  ctx->buffered = len - whole * kBlock;
  // The tail can go to the start of the buffer, since any waiting bytes were compressed above.
  std::memcpy(ctx->buffer, message + whole * kBlock, ctx->buffered);
}

// Pads (a 1 bit, zeros, the length in bits, big-endian), hashes the last one or
// two blocks and writes the first `size` bytes of the state.
template <typename Ctx>
void Final(Ctx* ctx, uint8_t* digest, uint32_t size) {
  using Word = std::remove_reference_t<decltype(ctx->state[0])>;
  using F = Family<Word>;
  // Taken before padding, because the length field counts message bytes only.
  const uint64_t bytes = ctx->total + ctx->buffered;
  // The 0x80 byte and the length field must fit behind the tail. For SHA-256, 55 waiting bytes
  // make 55 + 1 + 8 = 64 and fit one block, while 56 need two. For SHA-512 the limit is 111. The
  // buffer holds two blocks for this case.
  const uint32_t blocks = ctx->buffered + 1 + F::kLengthBytes > F::kBlock ? 2 : 1;
  const uint32_t end = blocks * F::kBlock;
  // Clears bytes left from earlier blocks. It must come before the 0x80 marker, which it would
  // otherwise erase.
  std::memset(ctx->buffer + ctx->buffered, 0, end - ctx->buffered);
  ctx->buffer[ctx->buffered] = 0x80;
  StoreBigEndian<uint64_t>(ctx->buffer + end - 8, bytes << 3);
  // The shift by 3 above turns bytes into bits and drops the top three bits; for the 16-byte field
  // they are kept here as the upper half.
  if (F::kLengthBytes == 16) StoreBigEndian<uint64_t>(ctx->buffer + end - 16, bytes >> 61);
  Compress(ctx->state, ctx->buffer, blocks);
  // The state is written out in full and then cut, so that a digest array of only 28 or 48 bytes
  // is not overrun.
  uint8_t full[8 * sizeof(Word)];
  for (int i = 0; i < 8; ++i) StoreBigEndian<Word>(full + i * sizeof(Word), ctx->state[i]);
  std::memcpy(digest, full, size);
}

// The HMAC shape, given the hash's init, one-shot, digest size and block size.
template <typename HmacCtx, typename HashCtx, void (*HashInit)(HashCtx*),
          void (*HashOneShot)(const uint8_t*, uint32_t, uint8_t*), uint32_t kDigest, uint32_t kBlock>
struct Hmac {
  static void InitCtx(HmacCtx* ctx, const uint8_t* key, uint32_t keySize) {
    // Starts as zeros because a short key, or the digest of a long one, must be filled up with
    // zeros. With SHA-256 a 64-byte key is used as it is, and a 65-byte key becomes 32 digest
    // bytes and 32 zeros. For an empty key nothing is read from key.
    uint8_t keyBlock[kBlock] = {};
    if (keySize > kBlock) {
      HashOneShot(key, keySize, keyBlock);  // a long key is replaced by its digest
    } else if (keySize) {
      std::memcpy(keyBlock, key, keySize);
    }
    for (uint32_t i = 0; i < kBlock; ++i) {
      ctx->innerPad[i] = uint8_t(keyBlock[i] ^ 0x36);
      ctx->outerPad[i] = uint8_t(keyBlock[i] ^ 0x5c);
    }
    HashInit(&ctx->innerKeyed);
    // The pad is exactly one block, so it is compressed at once and nothing stays buffered. The
    // saved state lets later messages under this key skip that work.
    Update(&ctx->innerKeyed, ctx->innerPad, kBlock);
    HashInit(&ctx->outerKeyed);
    Update(&ctx->outerKeyed, ctx->outerPad, kBlock);
    ctx->inner = ctx->innerKeyed;
    ctx->outer = ctx->outerKeyed;
  }
  // Restores both hashes, since FinalCtx uses up both. InitCtx must have run on this context
  // before.
  static void Reinit(HmacCtx* ctx) {
    ctx->inner = ctx->innerKeyed;
    ctx->outer = ctx->outerKeyed;
  }
  // The outer hash has taken in only its key pad until now; its message is the inner digest. A
  // macSize below the digest size cuts the MAC, and a larger one leaves the bytes past the digest
  // untouched.
  static void FinalCtx(HmacCtx* ctx, uint8_t* mac, uint32_t macSize) {
    uint8_t innerDigest[kDigest], outerDigest[kDigest];
    Final(&ctx->inner, innerDigest, kDigest);
    Update(&ctx->outer, innerDigest, kDigest);
    Final(&ctx->outer, outerDigest, kDigest);
    std::memcpy(mac, outerDigest, macSize < kDigest ? macSize : kDigest);
  }
  static void OneShot(const uint8_t* key, uint32_t keySize, const uint8_t* message, uint32_t messageLen,
                      uint8_t* mac, uint32_t macSize) {
    HmacCtx ctx;
    InitCtx(&ctx, key, keySize);
    // The message goes to the inner hash alone.
    Update(&ctx.inner, message, messageLen);
    FinalCtx(&ctx, mac, macSize);
  }
};

// The one-call digest: init, one update, final.
template <class Ctx>
void OneShot(void (*init)(Ctx*), const uint8_t* message, uint32_t len, uint8_t* digest, uint32_t digestSize) {
  // The init function is passed in because two digest sizes share each context type, so the type
  // alone cannot select the start values.
  Ctx ctx;
  init(&ctx);
  Update(&ctx, message, len);
  Final(&ctx, digest, digestSize);
}

}  // namespace

// sha224_ctx and sha256_ctx are one type, so the compiler accepts a mix of their functions.
// Finishing with sha256_final after this init would write 32 bytes, not 28, computed from the
// SHA-224 start values.
void sha224_init(sha224_ctx* ctx) { Init(ctx, kH224); }
void sha224_update(sha224_ctx* ctx, const uint8_t* message, uint32_t len) { Update(ctx, message, len); }
void sha224_final(sha224_ctx* ctx, uint8_t* digest) { Final(ctx, digest, SHA224_DIGEST_SIZE); }
void sha224(const uint8_t* message, uint32_t len, uint8_t* digest) {
  OneShot(sha224_init, message, len, digest, SHA224_DIGEST_SIZE);
}

void sha256_init(sha256_ctx* ctx) { Init(ctx, kH256); }
void sha256_update(sha256_ctx* ctx, const uint8_t* message, uint32_t len) { Update(ctx, message, len); }
void sha256_final(sha256_ctx* ctx, uint8_t* digest) { Final(ctx, digest, SHA256_DIGEST_SIZE); }
void sha256(const uint8_t* message, uint32_t len, uint8_t* digest) {
  OneShot(sha256_init, message, len, digest, SHA256_DIGEST_SIZE);
}

// The same holds for SHA-384 and SHA-512: only init and final tell them apart, so both must come
// from the same size.
void sha384_init(sha384_ctx* ctx) { Init(ctx, kH384); }
void sha384_update(sha384_ctx* ctx, const uint8_t* message, uint32_t len) { Update(ctx, message, len); }
void sha384_final(sha384_ctx* ctx, uint8_t* digest) { Final(ctx, digest, SHA384_DIGEST_SIZE); }
void sha384(const uint8_t* message, uint32_t len, uint8_t* digest) {
  OneShot(sha384_init, message, len, digest, SHA384_DIGEST_SIZE);
}

void sha512_init(sha512_ctx* ctx) { Init(ctx, kH512); }
void sha512_update(sha512_ctx* ctx, const uint8_t* message, uint32_t len) { Update(ctx, message, len); }
void sha512_final(sha512_ctx* ctx, uint8_t* digest) { Final(ctx, digest, SHA512_DIGEST_SIZE); }
void sha512(const uint8_t* message, uint32_t len, uint8_t* digest) {
  OneShot(sha512_init, message, len, digest, SHA512_DIGEST_SIZE);
}

// n forms the function and context names and N the size constants, so both arguments must be the
// same number. Update feeds only the inner hash.
#define DEFINE_HMAC(n, N)                                                                                  \
  using Hmac##n = Hmac<hmac_sha##n##_ctx, sha##n##_ctx, sha##n##_init, sha##n, SHA##N##_DIGEST_SIZE,        \
                       SHA##N##_BLOCK_SIZE>;                                                               \
  void hmac_sha##n##_init(hmac_sha##n##_ctx* ctx, const uint8_t* key, uint32_t key_size) {                 \
    Hmac##n::InitCtx(ctx, key, key_size);                                                                  \
  }                                                                                                        \
  void hmac_sha##n##_reinit(hmac_sha##n##_ctx* ctx) { Hmac##n::Reinit(ctx); }                               \
  void hmac_sha##n##_update(hmac_sha##n##_ctx* ctx, const uint8_t* message, uint32_t message_len) {        \
    Update(&ctx->inner, message, message_len);                                                             \
  }                                                                                                        \
  void hmac_sha##n##_final(hmac_sha##n##_ctx* ctx, uint8_t* mac, uint32_t mac_size) {                      \
    Hmac##n::FinalCtx(ctx, mac, mac_size);                                                                 \
  }                                                                                                        \
  void hmac_sha##n(const uint8_t* key, uint32_t key_size, const uint8_t* message, uint32_t message_len,    \
                   uint8_t* mac, uint32_t mac_size) {                                                      \
    Hmac##n::OneShot(key, key_size, message, message_len, mac, mac_size);                                  \
  }

DEFINE_HMAC(224, 224)
DEFINE_HMAC(256, 256)
DEFINE_HMAC(384, 384)
DEFINE_HMAC(512, 512)

#undef DEFINE_HMAC
