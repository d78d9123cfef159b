// LanguageDB: one database of localised lines ("landb"): the lines by line
// id, the names of the localisation flag bits they use, the project the
// database belongs to and further id ranges it answers for. A node dialog
// embeds one, and may keep its lines in a separately stored one per language.
//
// Every database made by its default constructor joins one global list of
// loaded databases (a copy starts outside it); line look-ups walk that list.
// The list, and the list of loaded node dialogs that embed databases, are
// touched only under GetListLock().
//
// Stored member-wise: Baseclass_UID::Owner (the database id),
// Baseclass_UID::Generator (the next line number), mLanguageResources,
// mRegistry, mFlags, mProjectID, mExpandedIDRanges.
//
// Provisional: only the stored form, the list and Clear exist; the look-ups of
// lines over one database and over the list, the move-to-front of a found
// database, the post-serialisation and the script functions are missing.
//
// Ownership: owned by its dialog or by the object cache; owns its lines.
// Threads: made and read on loading threads, used on the main thread; the
// list only under GetListLock().
#pragma once

#include <cstdint>
#include <mutex>

#include "containers/ContainerDescriptions.h"
#include "containers/DCArray.h"
#include "containers/LinkedList.h"
#include "containers/Map.h"
#include "core/LocalizationRegistry.h"
#include "core/String.h"
#include "core/UID.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"
#include "text/language/LanguageRes.h"

// One (project, database) pair whose line ids a database also answers for.
struct ProjectDatabaseIDPair {
  uint32_t mProjectID = 0;
  int32_t mDBID = -1;
};

class LanguageDB : public UID::Owner, public UID::Generator, public ListNode<LanguageDB, 0> {
 public:
  LanguageDB();                                     // no id, next line 1, current project, linked
  LanguageDB(const LanguageDB& other);              // every stored member; starts unlinked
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

  // The one lock of the lists of loaded databases and loaded dialogs.
  static std::recursive_mutex& GetListLock();

  // The String of "Game Language" in the preferences (own keys, then
  // parents); empty when absent or of another type.
  static String GetGameLanguage();

  Map<uint32_t, LanguageRes> mLanguageResources;    // the lines by line id
  LocalizationRegistry mRegistry;                   // names of the lines' flag bits
  uint32_t mProjectID;                              // the current project id at construction
  Flags mFlags;                                     // bit 0: global searches skip this database
  DCArray<ProjectDatabaseIDPair> mExpandedIDRanges; // further (project, database) pairs

 private:
  bool mbLinked = false;                            // in the list of loaded databases
};

template <> struct MetaTypeName<ProjectDatabaseIDPair> { static constexpr MetaName kName{"ProjectDatabaseIDPair"}; };
// Members "mProjectID", "mDBID".
template <> struct MetaBuilder<ProjectDatabaseIDPair> {
  static void BuildTypeDescription(MetaClassDescription& d);
};

template <> struct MetaTypeName<LanguageDB> { static constexpr MetaName kName{"LanguageDB"}; };
// Extension "landb"; members as the header block lists them, serialised
// member-wise.
template <> struct MetaBuilder<LanguageDB> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
