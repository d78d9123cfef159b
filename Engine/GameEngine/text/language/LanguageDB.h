// LanguageDB: one database of localised lines ("landb"): the lines by line
// id, the names of the localisation flag bits they use, the project the
// database belongs to and further id ranges it answers for. A node dialog
// embeds one, and may keep its lines in a separately stored one per language.
//
// Line ids: project in bits 21-31 (1..2047), database in bits 12-20
// (1..511), line number in bits 0-11 (1..4095); 0 names no line. A
// database's id is its unique id (miUniqueID).
//
// A database is made outside the global list of loaded databases; reading it
// from a stream (post-serialisation) appends it, and destroying it takes it
// out. The searches over all databases walk that list from the head, pass
// over databases with flag bit 0, and move a database they report to the
// head. The list, and the list of loaded node dialogs that embed databases,
// are touched only under GetListLock(); every search takes it (resources
// are loaded with it released).
//
// Stored member-wise: Baseclass_UID::Owner (the database id),
// Baseclass_UID::Generator (the next line number), mLanguageResources,
// mRegistry, mFlags, mProjectID, mExpandedIDRanges.
//
// Ownership: owned by its dialog or by the object cache; owns its lines.
// Threads: made and read on loading threads; searched on the main thread;
// the list only under GetListLock().
#pragma once

#include <cstdint>
#include <mutex>

#include "containers/ContainerDescriptions.h"
#include "containers/DCArray.h"
#include "containers/LinkedList.h"
#include "containers/Map.h"
#include "core/LocalizationRegistry.h"
#include "core/UID.h"
#include "handles/Ptr.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"
#include "core/String.h"
#include "core/TRange.h"
#include "containers/Set.h"
#include "text/language/LanguageRes.h"
#include "text/language/LocalizeInfo.h"

class MetaStream;
class ResourceConcreteLocation;

// One (project, database) pair whose line ids a database also answers for.
struct ProjectDatabaseIDPair {
  uint32_t mProjectID = 0;
  int32_t mDBID = -1;
};

class LanguageDB : public UID::Owner, public UID::Generator, public ListNode<LanguageDB, 0> {
 public:
  enum : uint32_t { eFlag_HiddenFromSearches = 0x1 };  // mFlags: the global searches skip it

  static constexpr uint32_t kFirstLineNumber = 1;
  static constexpr uint32_t kLastLineNumber = 0xFFF;

  // --- Line ids ----------------------------------------------------------------------------------
  // ((project << 9) | database) << 12 | line, the inputs unmasked.
  static constexpr uint32_t ComposeLineID(uint32_t project, uint32_t database, uint32_t line) {
    return ((project << 9) | database) << 12 | line;
  }
  static constexpr uint32_t GetLineIDProject(uint32_t id) { return id >> 21; }
  static constexpr uint32_t GetLineIDDatabase(uint32_t id) { return (id >> 12) & 0x1FF; }
  static constexpr uint32_t GetLineIDNumber(uint32_t id) { return id & 0xFFF; }

  LanguageDB();                                     // no id, next line 1, current project, unlinked
  LanguageDB(const LanguageDB& other);              // every stored member and the scratch; starts unlinked
  LanguageDB& operator=(const LanguageDB&) = delete;
  ~LanguageDB() override;                           // unlinks first

  MetaClassDescription* GetTypeDescription() const override;
  void* GetMetaObject() override { return this; }

  // Erases every line, empties the registry and restarts the line numbers at
  // 1; the project, the flags and the id ranges stay.
  void Clear();

  // The list of loaded databases. Link appends at the tail when not linked;
  // Unlink removes, answering whether the database was linked. Both take
  // the list lock (which may already be held by the caller).
  void Link();
  bool Unlink();
  bool IsLinked() const { return mbLinked; }
  static int32_t GetLinkedCount();
  static LanguageDB* GetLinkedHead();               // the first loaded database, or null

  // The one lock of the lists of loaded databases and loaded dialogs.
  static std::recursive_mutex& GetListLock();

  // --- Searches in this database (a line of this database, or null) -----------------------------
  LanguageRes* FindRes(uint32_t id);
  LanguageRes* FindResByResName(const Symbol& name);  // the first line in id order with that name
  LanguageRes* FindResByAlias(uint32_t id);            // the first line in id order aliased to id
  // The name without its extension as a decimal line id; else (or when that
  // line is missing) the first line whose lip-sync animation, or else voice,
  // is named name. An empty name finds nothing.
  LanguageRes* FindResByFileName(const String& name);
  // True for id 0, or an id inside compose(p, d, 1) .. compose(p, d, 4095)
  // of one of the expanded pairs.
  bool IsInExpandedRanges(uint32_t id) const;
  // Appends 0..0, then (withExpanded) each expanded pair's range in order.
  void GetIDRanges(DCArray<TRange<unsigned int>>& out, bool withExpanded) const;
  // Inserts the lines' ids: all, every non-zero one; otherwise those outside
  // the expanded ranges.
  void CollectLineIDs(Set<unsigned int>& out, bool all) const;
  uint32_t MakeLineID(uint32_t line) const;         // the current project, this database, line
  LocalizationRegistry& GetRegistry() { return mRegistry; }
  // The scratch word set to the current game language, no flags.
  const LocalizeInfo& GetLocalizeInfo();

  // --- Searches over all loaded databases --------------------------------------------------------
  // outDB (may be null) receives the database of the line. followAlias
  // follows mIDAlias: one step, or (when the node-dialog manager allows
  // endless chains) to the chain's end; a chain that comes back to a line
  // already passed, or an alias that names nothing, answers null.
  static LanguageRes* FindLanguageResByID(uint32_t id, LanguageDB** outDB, bool followAlias);
  static LanguageRes* FindLanguageResByResName(const Symbol& name, LanguageDB** outDB, bool followAlias);
  static LanguageRes* FindLanguageResByFileName(const String& name, LanguageDB** outDB, bool followAlias);
  static LanguageDB* FindDatabase(int32_t databaseId, bool skipFlagged);
  static LanguageDB* FindDatabaseByAlias(uint32_t id);
  static void CollectDatabasesWithID(uint32_t id, DCArray<LanguageDB*>& out, bool skipFlagged);

  // The names of the per-language databases of the game language, which the
  // by-resource-name search collects once: forgotten when the game language
  // changes or a saved game is restored, and collected again at the next
  // search.
  static void ForgetLanguageDatabaseNames();

  // --- Names and preferences ---------------------------------------------------------------------
  // name without its extension, "_", language, ".landb"; all lower case.
  static String MakeLanguageFileName(const String& name, const String& language);
  // The String of "Game Language" in the preferences (own keys, then
  // parents); empty when absent or of another type.
  static String GetGameLanguage();
  // Stores the language lower-cased when a resource patch set of that name
  // exists, else "english"; nothing when the lower-cased name is already
  // the (non-empty) current value.
  static void SetGameLanguage(const String& language);
  // The "Game Language" key callback: the per-language names are collected
  // again for the new language. A language change thus does not keep the old
  // language's names until a saved game is restored: this callback switches
  // the database's language, and names kept from the old one would find the
  // old language's lines.
  static void OnGameLanguageChanged(const String& language);
  // "project_lang.prop" at the location: "Language Register Name" =
  // "register.lanreg".
  static bool WriteProjectLanguageProperties(const Ptr<ResourceConcreteLocation>& location);

  // Meta-operation 75: the members', then (reading) joins the list.
  int32_t PostSerialize(MetaStream* stream, MetaClassDescription* description);

  Map<uint32_t, LanguageRes> mLanguageResources;    // the lines by line id
  LocalizationRegistry mRegistry;                   // names of the lines' flag bits
  uint32_t mProjectID;                              // the current project id at construction
  Flags mFlags;                                     // bit 0: global searches skip this database
  DCArray<ProjectDatabaseIDPair> mExpandedIDRanges; // further (project, database) pairs

 private:
  bool IsHidden() const { return mFlags.Test(eFlag_HiddenFromSearches); }
  void MoveToHead();                                // under the list lock; linked databases only
  static LanguageRes* FindOneByID(uint32_t id, LanguageDB** outDB);  // no alias step
  // res, or (followAlias and res aliased) the alias searched by id once.
  static LanguageRes* FollowOneAlias(LanguageRes* res, LanguageDB** outDB, bool followAlias);

  LocalizeInfo mLocalizeInfo;                       // the scratch word GetLocalizeInfo hands out
  bool mbLinked = false;                            // in the list of loaded databases
};

// Callers hold the database of a search in a Ptr<LanguageDB>; the database's
// life stays with its owner.
inline void PtrRefCountHook(LanguageDB*, int) {}

template <> struct MetaTypeName<ProjectDatabaseIDPair> { static constexpr MetaName kName{"ProjectDatabaseIDPair"}; };
// Members "mProjectID", "mDBID".
template <> struct MetaBuilder<ProjectDatabaseIDPair> {
  static void BuildTypeDescription(MetaClassDescription& d);
};

template <> struct MetaTypeName<LanguageDB> { static constexpr MetaName kName{"LanguageDB"}; };
// Extension "landb"; members as the header block lists them, serialised
// member-wise; id 75 LanguageDB::PostSerialize.
template <> struct MetaBuilder<LanguageDB> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
