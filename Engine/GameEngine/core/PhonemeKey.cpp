/*
 * Builds, compares and parses lip-sync keys. The default constructor delegates to a copy of the
 * function-local static in DefaultKey, which is built on first call, so keys made during static
 * initialisation get a complete default whatever the file order. Parsing fills locals first and
 * commits them together.
 */
#include "core/PhonemeKey.h"

#include <cstdio>

namespace {
// Touches the default key during static initialisation so that it exists
// before the program's entry; DefaultKey() itself is safe from any initialiser.
[[maybe_unused]] const PhonemeKey& gDefaultKeyBuiltEarly = PhonemeKey::DefaultKey();
}  // namespace

const PhonemeKey& PhonemeKey::DefaultKey() {
  static const PhonemeKey key(Symbol("Neutral"), 0.0f, 0.0f, 0.0f, 1.0f);
  return key;
}

PhonemeKey::PhonemeKey() : PhonemeKey(DefaultKey()) {}

PhonemeKey::PhonemeKey(Symbol phoneme, float fadeIn, float hold, float fadeOut, float contribution)
    : mPhoneme(phoneme),
      mFadeInTime(fadeIn),
      mHoldTime(hold),
      mFadeOutTime(fadeOut),
      mTargetContribution(contribution) {}

bool PhonemeKey::IsEquivalent(const PhonemeKey& o) const {
  return mPhoneme == o.mPhoneme && mFadeInTime == o.mFadeInTime && mHoldTime == o.mHoldTime &&
         mFadeOutTime == o.mFadeOutTime && mTargetContribution == o.mTargetContribution;
}

bool PhonemeKey::FromString(const char* text) {
  if (!text) return false;
  char name[256];
  float fadeIn = 0.0f, hold = 0.0f, fadeOut = 0.0f, contribution = 1.0f;
  // sscanf answers the number of fields converted, or a negative value on blank text, so the name
  // alone is enough. "Ah 0.1" stores fade-in 0.1 and keeps the presets for the rest. Width 255
  // leaves room for the terminator.
  if (std::sscanf(text, "%255s %f %f %f %f", name, &fadeIn, &hold, &fadeOut, &contribution) < 1)
    return false;
  mPhoneme = Symbol(name);
  mFadeInTime = fadeIn;
  mHoldTime = hold;
  mFadeOutTime = fadeOut;
  mTargetContribution = contribution;
  return true;
}
