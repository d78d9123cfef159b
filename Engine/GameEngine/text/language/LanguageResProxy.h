// LanguageResProxy: a one-word reference to one localised line, by the
// line's id. Dialog lines and text nodes hold one; the line itself lives in
// a loaded language database and is looked up again on every read, so the
// text always follows the current game language and the loaded databases.
//
// Stored member-wise: its one member mID, as a member block holding the
// 4-byte line id. An empty proxy names no line (id 0). Its description's
// text operation (23) gives the line's text, aliases followed.
//
// A plain value; the reads use the language databases (main thread).
#pragma once

#include <cstdint>

#include "core/String.h"
#include "core/Symbol.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassDescription.h"

class LanguageDB;
class LanguageRes;

class LanguageResProxy {
 public:
  LanguageResProxy() = default;                     // names no line
  explicit LanguageResProxy(uint32_t id) : mID(id) {}
  LanguageResProxy(const LanguageResProxy&) = default;             // the same line
  LanguageResProxy& operator=(const LanguageResProxy&) = default;  // the same line

  void Clear() { mID = 0; }

  // The line (and, when asked, its database) among the loaded databases;
  // null for id 0 or an id no loaded database has.
  LanguageRes* Resolve(bool followAlias, LanguageDB** outDB = nullptr) const;
  // The line's prefix or text in its database's current language (the
  // best-matching entry); empty without a line.
  String GetPrefix(bool followAlias) const;
  String GetText(bool followAlias) const;
  bool GetPrefixAndText(bool followAlias, String& prefix, String& text) const;  // false (unchanged) without a line
  uint32_t GetFlags(bool followAlias) const;        // the line's flag bits; 0 without a line
  // The alias id of the given line, or (null) of the line the id resolves
  // to, aliases not followed; true when it is not 0.
  bool GetIDAlias(uint32_t& alias, const LanguageRes* line = nullptr) const;
  Symbol GetResName() const;                        // the line's resource name, or the empty Symbol
  bool Exists() const { return Resolve(false) != nullptr; }

  // The meta-operations the description installs.
  static int32_t OnAddToCRC32(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo);  // 15
  static int32_t OnToString(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pString);  // 23

  uint32_t mID = 0;                                 // the line's id; 0 names none
};

inline void PtrRefCountHook(LanguageResProxy*, int) {}  // a value of its owner

template <> struct MetaTypeName<LanguageResProxy> { static constexpr MetaName kName{"LanguageResProxy"}; };

// No flags; member "mID" (uint32); ids 15 and 23.
template <> struct MetaBuilder<LanguageResProxy> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
