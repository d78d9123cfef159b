// Blowfish: the engine's block cipher. The published algorithm (initial tables from
// the digits of pi, standard key schedule, 16 rounds) for single blocks; the buffer
// operations run the rounds with the engine's own subkey order (see Blowfish.cpp),
// so they deliberately do not reproduce the published test vectors.
//
// The engine enciphers container-file chunks, script files, the legacy enciphered
// stream, voice packets and meta streams with it, in 8-byte blocks without chaining.
// It hides data from casual reading; it does not authenticate it.
//
// Ownership: instances are reference-counted (locked additions); the holder that
// drops the last reference frees the instance. One shared instance, keyed with the
// engine's key (core/EngineKeys.h), lives from InitSharedInstance to ReleaseInstance.
// Threads: after keying, the tables are only read, so any number of threads may
// encipher and decipher with one instance at once. Keying (SetKey, MixKey) must not
// overlap any other use of the instance. Nothing here allocates except GetInstance.
#pragma once

#include <atomic>
#include <cstdint>

class Blowfish {
 public:
  Blowfish();                                            // count 0, tables zero: SetKey before use
  explicit Blowfish(const char* key);                    // count 0, then SetKey(key)
  Blowfish(const Blowfish&) = delete;
  Blowfish& operator=(const Blowfish&) = delete;

  void SetKey(const char* key);                          // key schedule from the initial tables
  void MixKey(const char* key);                          // key schedule from the current tables
  void EncryptBlock(uint32_t& left, uint32_t& right) const;  // standard order, in place
  void DecryptBlock(uint32_t& left, uint32_t& right) const;  // inverse of EncryptBlock
  // In place, 8-byte blocks of two little-endian words each, engine subkey order.
  // A length that is not a multiple of 8 answers false and leaves the buffer as it
  // was: callers must check, or no data would be enciphered at all.
  [[nodiscard]] bool EncryptBlocks(void* buffer, uint32_t length) const;
  [[nodiscard]] bool DecryptBlocks(void* buffer, uint32_t length) const;

  // Reference counting for holders; a Ptr<Blowfish> calls these through
  // PtrRefCountHook (below).
  int32_t AddRef();                                      // +1; answers the new count
  static int32_t Release(Blowfish* instance);            // -1, frees at 0; answers the new count
  int32_t GetRefCount() const { return mRefCount.load(std::memory_order_acquire); }

  // The shared instance.
  static Blowfish* GetInstance();                        // created on first use (count 1), not keyed
  static void InitSharedInstance();                      // GetInstance, then the engine's key
  static void ResetToEngineKey(Blowfish* instance);      // SetKey with the engine's key
  static void ReleaseInstance();                         // clears the shared pointer, drops its reference

 private:
  void Schedule(const char* key);                        // key schedule over the current tables

  std::atomic<int32_t> mRefCount;
  uint32_t mP[18];                                       // subkeys
  uint32_t mS[4][256];                                   // S-boxes
};

// The reference hook of Ptr<Blowfish>: +1 adds a reference, -1 releases one
// (the last frees the cipher).
inline void PtrRefCountHook(Blowfish* cipher, int delta) {
  if (delta > 0) {
    cipher->AddRef();
  } else {
    Blowfish::Release(cipher);
  }
}
