// The localisation word (LocalizeInfo.h).
#include "text/language/LocalizeInfo.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "containers/Map.h"
#include "text/language/LanguageDB.h"

namespace {

// Packs a language number and a set of flags into one word and translates between that word and
// names. AddName tries the fixed language table first and the registry's flags second; GetNames
// and ToText go the other way. A flag is stored only as its index in a registry, so a word has to
// be read with the registry that numbered it, and Remap rewrites it for another one.
constexpr int32_t kLanguageCount = 15;
// The position decides the number: english is 1, german 2, traditional chinese 15. Reordering or
// inserting names changes what existing words mean.
const char* const kLanguageNames[kLanguageCount] = {
    "english", "german",  "french",     "italian",   "japanese",          "korean",
    "polish",  "russian", "czech",      "spanish",   "portuguese",        "dutch",
    "hungarian", "simple chinese", "traditional chinese",
};

// Built once on first use; kept until exit.
struct LanguageTables {
  Map<Symbol, int32_t> mNumbers;                    // name to number
  Map<int32_t, String> mNames;                      // number to name

  LanguageTables() {
    for (int32_t i = 0; i < kLanguageCount; ++i) {
      mNumbers[Symbol(kLanguageNames[i])] = i + 1;
      mNames[i + 1] = String(kLanguageNames[i]);
    }
  }
};

// A static inside the function is built by the first caller, so lookups do not depend on
// initialisation order between source files.
const LanguageTables& LanguageTablesOnce() {
  static const LanguageTables sTables;
  return sTables;
}

bool IsLocalizeFlagIndex(int32_t index) {
  return index >= LocalizationRegistry::kFirstIndex && index <= LocalizationRegistry::kLastIndex;
}

// The index must have passed IsLocalizeFlagIndex, since a shift outside the word's width is
// undefined.
uint32_t LocalizeFlagBit(int32_t index) { return 1u << (index + LocalizeInfo::kFlagShift); }

}  // namespace

// 0 stands for an unknown name, which is why the table numbers start at 1.
int32_t LocalizeInfo::GetLanguageNumber(const Symbol& name) {
  const auto& numbers = LanguageTablesOnce().mNumbers;
  const auto it = numbers.find(name);
  return it == numbers.end() ? 0 : it->second;
}

String LocalizeInfo::GetLanguageName(int32_t number) {
  const auto& names = LanguageTablesOnce().mNames;
  const auto it = names.find(number);
  return it == names.end() ? String() : it->second;
}

void LocalizeInfo::CollectLanguageNames(Set<String>& out) {
  for (const auto& entry : LanguageTablesOnce().mNames) out.insert(entry.second);
}

bool LocalizeInfo::IsLanguageName(const String& text) {
  for (const auto& entry : LanguageTablesOnce().mNames) {
    if (text.EqualsIgnoreCase(entry.second)) return true;
  }
  return false;
}

String LocalizeInfo::GetDefaultLanguageName() { return String(kLanguageNames[0]); }

// Only the language bits are replaced and the flags stay. Bits of the number beyond the mask are
// dropped.
void LocalizeInfo::SetLanguage(int32_t number) {
  mFlags.mFlags = (mFlags.mFlags & ~kLanguageMask) | (static_cast<uint32_t>(number) & kLanguageMask);
}

bool LocalizeInfo::HasFlag(int32_t index) const { return IsLocalizeFlagIndex(index) && mFlags.Test(LocalizeFlagBit(index)); }

void LocalizeInfo::SetFlag(int32_t index, bool on) {
  if (!IsLocalizeFlagIndex(index)) return;
  if (on) {
    mFlags.Set(LocalizeFlagBit(index));
  } else {
    mFlags.Clear(LocalizeFlagBit(index));
  }
}

// Clears the flags as well; a game language missing from the table leaves the number at 0.
void LocalizeInfo::SetToGameLanguage() {
  Reset();
  SetLanguage(GetLanguageNumber(Symbol(LanguageDB::GetGameLanguage())));
}

// A language name replaces the language set before, whereas flag names accumulate. Language names
// never reach the registry.
bool LocalizeInfo::AddName(LocalizationRegistry& registry, const String& name, bool addToRegistry) {
  const Symbol symbol(name);
  if (const int32_t language = GetLanguageNumber(symbol)) {
    SetLanguage(language);
    return true;
  }
  int32_t index = registry.FindFlagIndex(symbol);
  if (index < 0 && addToRegistry) index = registry.AddFlag(symbol);
  if (index < 0) return false;
  SetFlag(index, true);
  return true;
}

// Goes on after a failure, so the names that are known still take effect. An empty list succeeds.
bool LocalizeInfo::AddNames(LocalizationRegistry& registry, const DCArray<String>& names, bool addToRegistry) {
  bool all = true;
  for (const String& name : names) {
    if (!AddName(registry, name, addToRegistry)) all = false;
  }
  return all;
}

// Works on a scratch word and passes false, so neither this word nor the registry gains anything
// from the check.
bool LocalizeInfo::ValidateNames(LocalizationRegistry& registry, const DCArray<String>& names) {
  LocalizeInfo scratch;
  return scratch.AddNames(registry, names, false);
}

// Equal languages outweigh the flags, which can add 32 at most.
int32_t LocalizeInfo::MatchScore(const LocalizeInfo& other) const {
  int32_t score = GetLanguage() == other.GetLanguage() ? 100 : 0;
  const uint32_t flags = mFlags.mFlags & ~kLanguageMask;
  if (flags & other.mFlags.mFlags) score += std::popcount(flags);
  return score;
}

bool LocalizeInfo::Remap(const LocalizationRegistry& from, LocalizationRegistry& to, bool addMissing) {
  // Built in a separate word because an index in one registry may belong to a different flag in
  // the other; changing bits in place could mix old and new ones.
  LocalizeInfo remapped;
  remapped.SetLanguage(GetLanguage());
  bool ok = true;
  for (int32_t n = LocalizationRegistry::kFirstIndex; n <= LocalizationRegistry::kLastIndex; ++n) {
    if (!HasFlag(n)) continue;
    const Symbol name = from.GetFlagName(n);
    int32_t m = to.FindFlagIndex(name);
    if (m < 0 && addMissing) m = to.AddFlag(name);
    if (m < 0) {
      // The flag is dropped, but the rest are still carried over and this word is replaced even
      // when the answer is false.
      ok = false;
    } else {
      remapped.SetFlag(m, true);
    }
  }
  *this = remapped;
  return ok;
}

void LocalizeInfo::GetNames(const LocalizationRegistry& registry, DCArray<String>& out) const {
  out.Add(GetLanguageName(GetLanguage()));
  std::vector<String> flags;
  for (int32_t n = LocalizationRegistry::kFirstIndex; n <= LocalizationRegistry::kLastIndex; ++n) {
    if (HasFlag(n)) flags.push_back(registry.GetFlagName(n).AsString());
  }
  // Sorting makes the order independent of how the registry numbered the flags; the language stays
  // first because it was added separately.
  std::sort(flags.begin(), flags.end());
  for (const String& flag : flags) out.Add(flag);
}

// Appends to whatever the output already holds. Names english, a and b with a comma give "english,
// a, b".
void LocalizeInfo::ToText(const LocalizationRegistry& registry, String& out, char separator) const {
  DCArray<String> names;
  GetNames(registry, names);
  for (int32_t i = 0; i < names.GetSize(); ++i) {
    if (i > 0) {
      out += separator;
      out += ' ';
    }
    out += names[i];
  }
}
