// LanguageDatabase: a named table of single-language lines ("langdb"), the
// LanguageResource records keyed by their id.
//
// One database is the game's: a global handle that the preference "Game
// Language Database" (or a script) points at. Choosing it pins the database
// in the object cache and tells the language databases of dialogs which
// language to use. The process locale is never touched: the language a
// database's name stands for is only computed and kept
// (GetCharacterLanguage).
//
// Look-ups answer a Ptr that counts nothing: it stays valid only while the
// database holds the line.
//
// Stored member-wise: mLanguageResources, mName.
//
// Ownership: the object cache (or its maker); owns its lines.
// Threads: main thread only.
#pragma once

#include <cstdint>

#include "containers/ContainerDescriptions.h"
#include "containers/Map.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "text/language/LanguageResource.h"

class ResourceConcreteLocation;

class LanguageDatabase {
 public:
  static constexpr int32_t kDisplayNameCount = 17;
  static constexpr int32_t kDisplayNameEnglish = 2;  // the "English" entry

  LanguageDatabase() = default;                     // no lines, empty name
  LanguageDatabase(const LanguageDatabase& other);  // every line copied, the run-time words and flag too
  LanguageDatabase& operator=(const LanguageDatabase& other);
  ~LanguageDatabase();                              // lines first, then the name

  // --- The game's database ---------------------------------------------------------------
  static Handle<LanguageDatabase> GetGameLangDB();  // may be empty
  // Makes the database of that name the game's. The same database again does
  // nothing. The new one is loaded first; when it does not load, the old one
  // stays the game's and nothing changes. On success the old one is
  // released, the new one pinned and its in-use flag cleared, the language
  // its name stands for computed (GetCharacterLanguage) and the game
  // language set to the name without its extension.
  static void SetGameLangDB(const String& name);
  static void ReleaseGameLangDB();                  // unpins the game database and empties the handle
  // "german", "french", "italian", "czech", "polish", "russian" or "spanish"
  // when the last database made the game's is named after one (ignoring case,
  // extension dropped), else "english"; empty before the first.
  static const String& GetCharacterLanguage();
  // The preference "Game Language Database" (created as "english.langdb"
  // when the preferences lack it); empty while there are no preferences.
  static String GetGameLangDBName();
  // Writes "project_language.prop" into the location: "Game Language
  // Database" "English.langdb", "System Language" and "Game Language"
  // "English". False when nothing could be written.
  static bool WriteProjectLanguageProperties(const Ptr<ResourceConcreteLocation>& location);
  // The 17 display names ("e_N_D", "\x07", "English" ... "Traditional
  // Chinese"); the empty String past either end.
  static const String& GetLanguageDisplayName(int32_t index);

  // "\r\n", then every other "\r", become "\n", in place.
  static void NormalizeLineBreaks(String& text);

  // --- Lines -----------------------------------------------------------------------------
  Ptr<LanguageResource> GetLanguageResource(int32_t id);               // by key; empty when none
  // The first line, in key order, named "<id>.langres" by the Symbol.
  Ptr<LanguageResource> FindLanguageResourceByName(const Symbol& name);
  // The first line, in key order, whose animation or voice (in that order)
  // is named by the Symbol of `name`, or whose id is the leading decimal
  // number of `name` when that is not 0.
  Ptr<LanguageResource> FindLanguageResourceByFileName(const String& name);
  Ptr<LanguageResource> AddLanguageResource(int32_t id);               // makes nothing; always empty
  void Clear();                                                        // every line removed
  // The bytes of the lines' texts without bracketed text, over the lines
  // whose prefix equals `prefix` ignoring case (every line when null) and
  // that are not silent; with voicedOnly only voiced lines count.
  int32_t GetTotalTextLength(const String* prefix, bool voicedOnly) const;

  // Id 16: answers 1, nothing done.
  static int32_t OnUnnamed16(void*, MetaClassDescription*, MetaMemberDescription*, void*);

  // Members, in the order of the description.
  Map<int32_t, LanguageResource> mLanguageResources;  // the lines by mId
  String mName;                                       // the database's name

  // Run-time state, never serialised; copied with the database.
  uint32_t mRuntimeWord0 = 0;
  uint32_t mRuntimeWord1 = 0;
  bool mbRuntimeFlag = false;                         // cleared when it becomes the game's
};

template <> struct MetaTypeName<LanguageDatabase> { static constexpr MetaName kName{"LanguageDatabase"}; };

// Extension "langdb"; ids 74 (the member serialiser) and 16; members
// mLanguageResources, mName. Built in types/LanguageTypeDescriptions.cpp.
template <> struct MetaBuilder<LanguageDatabase> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
