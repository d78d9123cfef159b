#include "core/EngineKeys.h"

#include <cstring>
#include <string>

namespace {

// Built-in defaults, the only copies in the program. They are obfuscation keys
// for the engine's own data, not secrets that protect anything: a project that
// needs its own names them in its settings (GameEngine::ApplyEngineKeys).
constexpr char kDefaultCipherKey[] = "m3ujvgaFOfHP^?aUfY+z2fX=Si-=RKl==&rn?dhI";
constexpr char kDefaultTextHashKey[] = "5f2c9a7e03b14d68a9e1c7f0b23d58e4c61a0f97d2b84e3a75c0e19f6a4b2d83";

// A value that was set; null while the default is in force. Never destroyed, so a
// key stays readable during exit-time destructors.
std::string* gCipherKey = nullptr;
std::string* gTextHashKey = nullptr;

// Overwrites a key before its memory goes back to the heap.
void Wipe(std::string*& key) {
  if (!key) return;
  volatile char* bytes = key->data();
  for (size_t i = 0; i < key->size(); ++i) bytes[i] = 0;
  delete key;
  key = nullptr;
}

}  // namespace

const char* GetEngineCipherKey() { return gCipherKey ? gCipherKey->c_str() : kDefaultCipherKey; }

void SetEngineCipherKey(const char* key) {
  Wipe(gCipherKey);
  if (key) gCipherKey = new std::string(key);
}

const uint8_t* GetTextHashKey(uint32_t* length) {
  if (gTextHashKey) {
    *length = uint32_t(gTextHashKey->size());
    return reinterpret_cast<const uint8_t*>(gTextHashKey->data());
  }
  *length = uint32_t(sizeof kDefaultTextHashKey - 1);
  return reinterpret_cast<const uint8_t*>(kDefaultTextHashKey);
}

void SetTextHashKey(const void* key, uint32_t length) {
  Wipe(gTextHashKey);
  if (key) gTextHashKey = new std::string(static_cast<const char*>(key), length);
}
