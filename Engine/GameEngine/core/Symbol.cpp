/*
 * Hashes text into 64-bit values and prints those values in decimal. Text is folded through one
 * lower-casing CRC that starts from 0 or continues from the stored value, so Symbol("a") followed
 * by Concat("b") equals Symbol("ab"). The reflection functions at the end reuse these constructors
 * and hold no state.
 */
#include "core/Symbol.h"

#include <cinttypes>
#include <cstdio>

#include "core/Crc.h"
#include "core/String.h"

constinit const Symbol Symbol::EmptySymbol;

Symbol::Symbol(const String& text) : mCrc64(CRC64StringLower(0, text.c_str())) {}

Symbol& Symbol::Concat(const char* text) {
  mCrc64 = CRC64StringLower(mCrc64, text);
  return *this;
}

// One buffer per thread: texts handed out on one thread are never overwritten by
// another thread's call. 20 digits hold the largest 64-bit value.
const char* Symbol::AsCString() const {
  thread_local char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%" PRIu64, mCrc64);
  return buffer;
}

String Symbol::AsString() const { return String(AsCString()); }

// A text made only of allowed bytes answers false without being hashed, even if it already
// matches. Otherwise each disallowed byte costs up to 45 hashes of the whole text.
bool Symbol::RepairName(uint64_t value, String& text) {
  static const char kAllowed[] = "abcdefghijklmnopqrstuvwxyz0123456789.:-_/\\?()";
  constexpr uint32_t kAllowedCount = sizeof kAllowed - 1;
  bool allowed[256] = {};
  for (uint32_t i = 0; i < kAllowedCount; ++i) allowed[uint8_t(kAllowed[i])] = true;

  String copy(text);
  copy.ToLower();
  for (uint32_t pos = 0; pos < copy.size(); ++pos) {
    const char original = copy[pos];
    // The cast keeps bytes of 0x80 and above from becoming negative indexes where char is signed.
    if (allowed[uint8_t(original)]) continue;
    for (uint32_t i = 0; i < kAllowedCount; ++i) {
      copy[pos] = kAllowed[i];
      if (CRC64StringLower(0, copy.c_str()) == value) {
        text = copy;
        return true;
      }
    }
    copy[pos] = original;  // only one byte is ever changed
  }
  return false;
}

bool Symbol::MetaEquivalence(const Symbol& a, const Symbol& b) { return a.mCrc64 == b.mCrc64; }

void Symbol::MetaConvertFromString(Symbol* target, const String& source) { *target = Symbol(source); }

void Symbol::MetaFromString(Symbol* target, const String* source) {
  if (!target) return;
  *target = source ? Symbol(*source) : EmptySymbol;
}

void Symbol::MetaToString(const Symbol&, String* out) {
  if (out) out->Clear();
}
