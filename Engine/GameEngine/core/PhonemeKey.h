// PhonemeKey: one lip-sync key, the value type of lip-sync animated values: a
// phoneme name and the fade-in, hold and fade-out times (seconds) of the
// contribution it fades to.
//
// Plain value, copied freely; any thread may use its own values. Nothing here
// allocates, locks or throws. It has no text form of its own; it is read from
// text as "name fadeIn hold fadeOut contribution".
#pragma once

#include "core/Symbol.h"

struct PhonemeKey {
  Symbol mPhoneme;
  float mFadeInTime = 0.0f;
  float mHoldTime = 0.0f;
  float mFadeOutTime = 0.0f;
  float mTargetContribution = 1.0f;

  PhonemeKey();                                    // a copy of DefaultKey()
  PhonemeKey(Symbol phoneme, float fadeIn, float hold, float fadeOut, float contribution);

  // "Neutral", times 0, 0, 0, contribution 1; built before the program's entry.
  static const PhonemeKey& DefaultKey();

  // Symbol equal and the four floats equal (IEEE).
  bool IsEquivalent(const PhonemeKey& other) const;
  // Reads "%255s %f %f %f %f"; missing numbers take 0, 0, 0 and 1. False, and
  // the key unchanged, when not even the name is read.
  bool FromString(const char* text);
};
