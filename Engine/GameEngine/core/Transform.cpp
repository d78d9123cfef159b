/*
 * Writes a transform as rotation text, a bar and translation text, and reads it back by cutting at
 * the first bar.
 */
#include "core/Transform.h"

#include <cstring>

#include "core/String.h"

String Transform::ToString() const {
  String text = mRot.ToString();
  text += "|";
  text += mTrans.ToString();
  return text;
}

bool Transform::FromString(const char* text) {
  // Null text is handled like text without a bar.
  const char* bar = text ? std::strchr(text, '|') : nullptr;
  if (!bar) return true;
  mRot.FromString(String(text, bar).c_str());
  mTrans.FromString(bar + 1);
  return true;
}
