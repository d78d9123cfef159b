// DlgNodeExchange: the node that plays an exchange of spoken lines with its
// chore. Its entries, in playing order, name lines of its line collection and
// notes of its note collection by id; both collections are owned by the node
// and made only when needed, and mFlags records which exist (value 1 the
// notes, value 2 the lines).
//
// Stored form: mPriority, mhChore, the node base, mEntries (count, then each
// entry's mID and mType), then the note collection when mFlags holds 1 and
// the line collection when it holds 2. A collection found empty when the node
// is written or read is deleted first (its flag cleared, the entries purged),
// so an empty collection is never stored.
//
// Entries stay when a line or note is removed from its collection; they are
// purged (entries whose target is gone removed, the rest kept in order) when
// a collection is deleted or emptied through the node.
//
// The process-wide agent remap (agent name in an exchange's chore -> name of
// the agent that plays it) is set and cleared by scripts and read by the
// runtime when it plays an exchange's chore.
//
// Ownership: owned by its dialog; owns its collections (a copy has copies of
// its own) and holds its chore through a handle (a copy is bound to the same
// chore). Threads: main thread, or the loading thread that reads the owning
// dialog; the agent remap is used on the main thread only.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "containers/Map.h"
#include "core/String.h"
#include "dialog/dlg/DlgNode.h"
#include "dialog/dlg/DlgNodeFactory.h"
#include "handles/Handle.h"
#include "meta/MetaClassDescription.h"

class Chore;
class DlgLine;
class DlgLineCollection;
class Note;
class NoteCollection;

class DlgNodeExchange : public DlgNode {
 public:
  static constexpr int32_t kClassID = 4;

  // One entry: a line or a note, by its id in the node's collection.
  struct Entry {
    enum EnumEntryType : int32_t { eLine = 1, eNote = 2 };
    int32_t mID = 0;                               // the line's or note's id
    int32_t mType = 0;                             // EnumEntryType: which collection mID refers to
  };

  DlgNodeExchange();                               // chain-context type 1, priority 9900, nothing else
  DlgNodeExchange(const DlgNodeExchange& other);   // the node base copy, copies of the collections, the rest
  DlgNodeExchange& operator=(const DlgNodeExchange&) = delete;
  ~DlgNodeExchange() override;                     // deletes both collections

  MetaClassDescription* GetTypeDescription() override;
  void* GetMetaObject() override { return this; }
  // Inserts the proxy of every line in line-id order; the line count (0 and
  // nothing inserted without a line collection).
  int32_t CollectLangResProxies(DlgLangResProxySet* out) override;
  void CreateInstance(Ptr<DlgNodeInstance>& out, Ptr<DlgContext> context, Handle<Dlg> dlg) override;
  Flags& GetClassFlags() override;                 // 0x51
  int32_t GetClassID() override { return kClassID; }
  Ptr<DlgNodeClassInfo> GetClassName() override { return &sClassInfo; }

  // --- Collections ----------------------------------------------------------------------------
  // The collection, made empty (and its flag set) when there is none; null
  // only when it cannot be made.
  NoteCollection* GetNotes();
  DlgLineCollection* GetLines();
  // The collection's note or line of that id, or null; GetNote and GetLine
  // make a missing collection, FindNote and FindLine do not.
  Note* GetNote(int32_t id);
  DlgLine* GetLine(int32_t id);
  Note* FindNote(int32_t id) const;
  DlgLine* FindLine(int32_t id) const;
  // When the collection exists: deletes it (deleteIt, clearing its flag) or
  // only empties it; then purges the entries.
  void RemoveNotes(bool deleteIt);
  void RemoveLines(bool deleteIt);

  // --- Entries --------------------------------------------------------------------------------
  // Appends mID of every entry of that type, in entry order; the number appended.
  int32_t GetEntryIDsOfType(int32_t type, DCArray<int32_t>* out) const;
  // Removes every line or note entry whose target does not exist; entries of
  // any other type stay; the rest keep their order.
  void PurgeEntries();
  // The text (current language) of the first line entry whose line is in the
  // line collection, into out; out stays as it was when there is none.
  void GetFirstLineText(String* out) const;

  // --- The process-wide agent remap ----------------------------------------------------------
  static Map<String, String>* GetChoreAgentRemap();
  static void SetChoreAgentRemap(const Map<String, String>* remap);  // a copy; the remap itself changes nothing
  static void ClearChoreAgentRemap();

  static void GetFactory(Ptr<DlgNodeFactory>& out);  // the kind's one factory object
  static DlgNodeExchange& GetPrototype();          // a default node, made on first use
  static void RegisterClass();                     // fills sClassInfo and enters it in the registry

  // The meta-operations the description installs.
  static int32_t Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);  // 74
  static int32_t TouchHandles(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pFloat);  // 54
  static int32_t GetObjectsOfType(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo);  // 28

  Handle<Chore> mhChore;                           // the exchange's chore
  NoteCollection* mpNotes = nullptr;               // owned; exists exactly when mFlags holds 1
  DlgLineCollection* mpLines = nullptr;            // owned; exists exactly when mFlags holds 2
  DCArray<Entry> mEntries;                         // in playing order
  float mPriority = 9900.0f;                       // the chore's priority

  static DlgNodeClassInfo sClassInfo;              // blank until registered
  static Flags sClassFlags;                        // set on the first GetClassFlags
};

class DlgNodeFactoryExchange final : public DlgNodeFactoryOf<DlgNodeExchange> {};

template <> struct MetaTypeName<DlgNodeExchange> { static constexpr MetaName kName{"DlgNodeExchange"}; };
template <> struct MetaTypeName<DlgNodeExchange::Entry> {
  static constexpr MetaName kName{"DlgNodeExchange::Entry"};
};

// Flag 8; members "mPriority", "mhChore", "Baseclass_DlgNode" (0x10),
// "mEntries" (0x20), in that order. Operations 74 (Serialize above), 54 (hands
// the float to the chore's handle record when the handle names one; answers
// 1) and 28 (the members, then each collection that exists; answers 1). The
// cast reaches the complete node.
template <> struct MetaBuilder<DlgNodeExchange> {
  static constexpr MetaObjectOperations kOperations = DlgObjectOperations<DlgNodeExchange>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};

// No flags; members "mID", "mType" (0x40: "eLine" 1, "eNote" 2); no
// operations of its own.
template <> struct MetaBuilder<DlgNodeExchange::Entry> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
