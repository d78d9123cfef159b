// LocalizeInfo: the language and localisation flags that one localised text
// is meant for, in one word: the language number in the low byte (0: none),
// localisation flag n (0 to 23, named by a LocalizationRegistry) in bit n + 8.
//
// The fifteen languages have fixed numbers (1 "english" to 15 "traditional
// chinese"); names are matched by their Symbol, so case does not matter, and
// a number's name is the lower-case text. The two tables are built on first
// use (once, without a lock) and live until exit.
//
// A plain value; any thread may use its own. The table look-ups are main
// thread only until the tables are built.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "containers/Set.h"
#include "core/LocalizationRegistry.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"

struct LocalizeInfo {
  static constexpr uint32_t kLanguageMask = 0xFFu;  // the language byte
  static constexpr int32_t kFlagShift = 8;          // flag n is bit n + 8

  Flags mFlags;                                     // language and localisation bits; 0 by default

  bool operator==(const LocalizeInfo& other) const { return mFlags == other.mFlags; }

  // --- The language table ------------------------------------------------------------------------
  static int32_t GetLanguageNumber(const Symbol& name);  // 1..15, or 0 for a name outside the table
  static String GetLanguageName(int32_t number);         // lower case; empty outside 1..15
  static void CollectLanguageNames(Set<String>& out);    // inserts the fifteen names
  static bool IsLanguageName(const String& text);        // one of the fifteen, ignoring case
  static String GetDefaultLanguageName();                // "english"

  // --- The word ----------------------------------------------------------------------------------
  void SetValue(uint32_t word) { mFlags.mFlags = word; }
  void Reset() { mFlags.mFlags = 0; }
  int32_t GetLanguage() const { return static_cast<int32_t>(mFlags.mFlags & kLanguageMask); }
  void SetLanguage(int32_t number);                      // the low byte; the flags stay
  bool HasFlag(int32_t index) const;                     // false outside 0..23
  void SetFlag(int32_t index, bool on);                  // nothing outside 0..23
  void ClearFlags() { mFlags.mFlags &= kLanguageMask; }  // the language stays

  // 0, then the number of "Game Language" (0 when it names no language).
  void SetToGameLanguage();

  // A language name sets the language; any other name sets its flag, looked
  // up in the registry (and added to it when addToRegistry). False, changing
  // nothing, when the name is neither a language nor a flag that has (or
  // gets) an index.
  bool AddName(LocalizationRegistry& registry, const String& name, bool addToRegistry);
  bool AddNames(LocalizationRegistry& registry, const DCArray<String>& names, bool addToRegistry);  // all true
  // Every name is a language or a flag the registry knows; changes neither.
  static bool ValidateNames(LocalizationRegistry& registry, const DCArray<String>& names);

  // 100 for the same language (else 0), plus the flags set in this value
  // when the two share at least one flag.
  int32_t MatchScore(const LocalizeInfo& other) const;

  // Rebuilds the flag bits for another registry, by name. A flag that has no
  // index there (and gets none when addMissing) is dropped and the answer is
  // false; the language stays.
  bool Remap(const LocalizationRegistry& from, LocalizationRegistry& to, bool addMissing);

  // Appends the language name (empty without one), then the set flags' names
  // as their Symbols' decimal hash text, in ascending text order.
  void GetNames(const LocalizationRegistry& registry, DCArray<String>& out) const;
  // GetNames appended to out, each after the first preceded by the separator
  // and one space.
  void ToText(const LocalizationRegistry& registry, String& out, char separator) const;
};

template <> struct MetaTypeName<LocalizeInfo> { static constexpr MetaName kName{"LocalizeInfo"}; };

// No flags; member mFlags (Flags, no named bits); no operations. Built in
// types/LanguageTypeDescriptions.cpp.
template <> struct MetaBuilder<LocalizeInfo> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
