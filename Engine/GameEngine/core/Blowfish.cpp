#include "core/Blowfish.h"

#include <cstring>

#include "core/EngineKeys.h"

// The initial P-array and S-boxes (the fractional digits of pi), in BlowfishTables.cpp.
extern const uint32_t gBlowfishInitialP[18];
extern const uint32_t gBlowfishInitialS[4][256];

namespace {

std::atomic<Blowfish*> gSharedInstance{nullptr};

inline uint32_t LoadLittleEndian32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void StoreLittleEndian32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// The 16 rounds over subkeys K(0) .. K(17); the standard order is K(i) = P[i] and
// its inverse K(i) = P[17 - i]. Two rounds per step, without the swaps: after an
// even number of rounds the halves are back in place, and the final swap is folded
// into the output.
template <typename SubKey>
inline void Rounds(const uint32_t (&s)[4][256], uint32_t& left, uint32_t& right, SubKey key) {
  auto f = [&s](uint32_t x) { return ((s[0][x >> 24] + s[1][(x >> 16) & 0xFF]) ^ s[2][(x >> 8) & 0xFF]) + s[3][x & 0xFF]; };
  uint32_t l = left, r = right;
#pragma GCC unroll 8
  for (int i = 0; i < 16; i += 2) {
    l ^= key(i);
    r ^= f(l);
    r ^= key(i + 1);
    l ^= f(r);
  }
  left = r ^ key(17);
  right = l ^ key(16);
}

}  // namespace

Blowfish::Blowfish() : mRefCount(0), mP{}, mS{} {}

Blowfish::Blowfish(const char* key) : mRefCount(0) { SetKey(key); }

void Blowfish::SetKey(const char* key) {
  std::memcpy(mP, gBlowfishInitialP, sizeof mP);
  std::memcpy(mS, gBlowfishInitialS, sizeof mS);
  Schedule(key);
}

void Blowfish::MixKey(const char* key) { Schedule(key); }

void Blowfish::Schedule(const char* key) {
  const size_t length = key ? std::strlen(key) : 0;
  if (length == 0) return;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(key);
  size_t at = 0;
  for (uint32_t& p : mP) {
    uint32_t word = 0;
    for (int k = 0; k < 4; ++k) {
      word = word << 8 | bytes[at];
      at = at + 1 == length ? 0 : at + 1;
    }
    p ^= word;
  }
  uint32_t left = 0, right = 0;
  for (int i = 0; i < 18; i += 2) {
    EncryptBlock(left, right);
    mP[i] = left;
    mP[i + 1] = right;
  }
  for (auto& box : mS) {
    for (int i = 0; i < 256; i += 2) {
      EncryptBlock(left, right);
      box[i] = left;
      box[i + 1] = right;
    }
  }
}

void Blowfish::EncryptBlock(uint32_t& left, uint32_t& right) const {
  Rounds(mS, left, right, [this](int i) { return mP[i]; });
}

void Blowfish::DecryptBlock(uint32_t& left, uint32_t& right) const {
  Rounds(mS, left, right, [this](int i) { return mP[17 - i]; });
}

// The engine's subkey order for buffers: the rounds of EncryptBlocks take the
// subkeys from P[17] down to P[0], and DecryptBlocks takes them from P[0] up to
// P[17], which inverts it. Everything the engine writes and reads uses this order.
bool Blowfish::EncryptBlocks(void* buffer, uint32_t length) const {
  if (length % 8 != 0) return false;
  uint8_t* p = static_cast<uint8_t*>(buffer);
  for (uint32_t at = 0; at < length; at += 8) {
    uint32_t left = LoadLittleEndian32(p + at), right = LoadLittleEndian32(p + at + 4);
    Rounds(mS, left, right, [this](int i) { return mP[17 - i]; });
    StoreLittleEndian32(p + at, left);
    StoreLittleEndian32(p + at + 4, right);
  }
  return true;
}

bool Blowfish::DecryptBlocks(void* buffer, uint32_t length) const {
  if (length % 8 != 0) return false;
  uint8_t* p = static_cast<uint8_t*>(buffer);
  for (uint32_t at = 0; at < length; at += 8) {
    uint32_t left = LoadLittleEndian32(p + at), right = LoadLittleEndian32(p + at + 4);
    Rounds(mS, left, right, [this](int i) { return mP[i]; });
    StoreLittleEndian32(p + at, left);
    StoreLittleEndian32(p + at + 4, right);
  }
  return true;
}

int32_t Blowfish::AddRef() { return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }

int32_t Blowfish::Release(Blowfish* instance) {
  if (!instance) return 0;
  const int32_t count = instance->mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (count == 0) delete instance;
  return count;
}

Blowfish* Blowfish::GetInstance() {
  Blowfish* instance = gSharedInstance.load(std::memory_order_acquire);
  if (instance) return instance;
  Blowfish* made = new Blowfish();
  made->AddRef();  // the shared pointer's reference
  if (gSharedInstance.compare_exchange_strong(instance, made, std::memory_order_acq_rel)) return made;
  Release(made);  // another thread made it first
  return instance;
}

void Blowfish::InitSharedInstance() { ResetToEngineKey(GetInstance()); }

void Blowfish::ResetToEngineKey(Blowfish* instance) {
  if (instance) instance->SetKey(GetEngineCipherKey());
}

void Blowfish::ReleaseInstance() { Release(gSharedInstance.exchange(nullptr, std::memory_order_acq_rel)); }
