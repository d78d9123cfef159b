// LanguageResProxy: a one-word reference to one localised line, by the
// line's id. Dialog lines and text nodes hold one; the line itself lives in
// a language database and is looked up when its text is wanted.
//
// Stored member-wise: its one member mID, as a member block holding the
// 4-byte line id. An empty proxy names no line (id 0).
//
// A plain value; any thread may use its own.
#pragma once

#include <cstdint>

#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription.h"

// Provisional: the language databases do not exist yet, so the proxy holds
// its line id only: the look-ups of the line's text and prefix, and the
// checksum (15) and text (23) operations of its description, are missing.
class LanguageResProxy {
 public:
  LanguageResProxy() = default;                     // names no line
  LanguageResProxy(const LanguageResProxy&) = default;             // the same line
  LanguageResProxy& operator=(const LanguageResProxy&) = default;  // the same line

  uint32_t mID = 0;                                 // the line's id; 0 names none
};

inline void PtrRefCountHook(LanguageResProxy*, int) {}  // a value of its owner

template <> struct MetaTypeName<LanguageResProxy> { static constexpr MetaName kName{"LanguageResProxy"}; };

// No flags; member "mID" (uint32); no operations of its own.
template <> struct MetaBuilder<LanguageResProxy> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
