// DialogResource: the legacy dialog resource ("dlg"): any number of dialogs
// with their branches, items, exchanges, lines and texts, plus solo items and
// stand-alone texts. Six tables own the elements by id within their kind
// (ids of different kinds are independent); three lists name the top-level
// elements (mDialogs, mSoloItems, mTexts). Children name each other by table
// id, parents by unique id (DialogBase.h).
//
// Stored form (the main section): the 13 stored members of the description
// (the seven id counters, the three lists, mProjectID, mResourcePath,
// mTaskID); six uint32 counts (dialogs, branches, items, exchanges, lines,
// texts); then per kind in that order its keys (uint32, ascending) and its
// elements, each by its own kind's serialiser, with no block around either.
// Lines are written without their rule (the rule stays in memory).
//
// Reading refuses a count larger than the bytes left and stops at the first
// element that fails (the answer is then 0, and what was read so far stays
// in the tables). A key read twice keeps the later element and deletes the
// earlier. Then the elements no list reaches are removed, the parents of the
// listed dialogs and solo items linked (ids without an element skipped) and
// the rules named. The seven counters are kept as read: the engine uses the
// resource read-only and hands out no ids.
//
// Ownership: owns every element of its tables. Threads: read on the loading
// thread, then used on the main thread.
#pragma once

#include <cstdint>

#include "containers/ContainerDescriptions.h"
#include "containers/DArray.h"
#include "containers/Map.h"
#include "core/String.h"
#include "dialog/legacy/DialogBase.h"
#include "dialog/legacy/DialogBranch.h"
#include "dialog/legacy/DialogDialog.h"
#include "dialog/legacy/DialogExchange.h"
#include "dialog/legacy/DialogItem.h"
#include "dialog/legacy/DialogLine.h"
#include "dialog/legacy/DialogText.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "meta/PtrDescription.h"

class MetaStream;

class DialogResource {
 public:
  DialogResource() = default;                       // empty tables, counters 1, project -1
  DialogResource(const DialogResource&) = delete;
  DialogResource& operator=(const DialogResource&) = delete;
  ~DialogResource();                                // deletes every element, kind by kind

  // --- Look-ups by table id (null when the table has no such id) ---------------------------------
  Ptr<DialogDialog> GetResDialog(int32_t id) const;
  Ptr<DialogBranch> GetResBranch(int32_t id) const;
  Ptr<DialogItem> GetResItem(int32_t id) const;
  Ptr<DialogExchange> GetResExchange(int32_t id) const;
  Ptr<DialogLine> GetResLine(int32_t id) const;
  Ptr<DialogText> GetResText(int32_t id) const;

  // --- Look-ups by unique id: the first in ascending id order, else null -------------------------
  Ptr<DialogDialog> FindDialogByUID(uint32_t uid) const;
  Ptr<DialogBranch> FindBranchByUID(uint32_t uid) const;
  Ptr<DialogItem> FindItemByUID(uint32_t uid) const;
  Ptr<DialogExchange> FindExchangeByUID(uint32_t uid) const;
  Ptr<DialogLine> FindLineByUID(uint32_t uid) const;
  Ptr<DialogText> FindTextByUID(uint32_t uid) const;
  // The first answer of the six, asked from dialogs to texts.
  Ptr<DialogBase> FindElementByUID(uint32_t uid) const;

  // --- Top-level elements by position (null outside the list or without an element) --------------
  Ptr<DialogDialog> GetDialogAt(int32_t index) const;
  Ptr<DialogItem> GetSoloItemAt(int32_t index) const;
  Ptr<DialogText> GetTextAt(int32_t index) const;

  // --- Top-level elements by name (ignoring case; the first in list order wins) ------------------
  Ptr<DialogDialog> FindDialogByName(const String& name) const;
  // With visibleOnly, an item of that name that is not visible is passed over.
  Ptr<DialogItem> FindSoloItemByName(const String& name, bool visibleOnly) const;
  Ptr<DialogText> FindTextByName(const String& name) const;

  // --- Removal: the element, its subtree, and (dialogs, items, texts) every
  // occurrence of its id in its top-level list. An id the table does not hold
  // is ignored. Other elements that still name the id keep it. ----------------------------------
  void RemoveResDialog(int32_t id);
  void RemoveResBranch(int32_t id);
  void RemoveResItem(int32_t id);
  void RemoveResExchange(int32_t id);
  void RemoveResLine(int32_t id);
  void RemoveResText(int32_t id);
  // The clean-up after loading: removes, kind by kind from dialogs to texts,
  // every element that no list of the kind above reaches.
  void PurgeUnreferencedElements();
  // Merges the style guides down every tree from an empty set: each listed
  // dialog, then each listed solo item (DialogBase::ResolveStyleGuides).
  // What an element's Refresh asks for.
  void ResolveStyleGuides();

  // --- Reading and writing (the description's operations) ---------------------------------------
  int32_t Serialize(MetaStream& stream, MetaClassDescription* description);

  // --- Tables (not stored as members: Serialize writes them) -------------------------------------
  Map<int32_t, Ptr<DialogDialog>> mResDialogs;
  Map<int32_t, Ptr<DialogBranch>> mResBranches;
  Map<int32_t, Ptr<DialogItem>> mResItems;
  Map<int32_t, Ptr<DialogExchange>> mResExchanges;
  Map<int32_t, Ptr<DialogLine>> mResLines;
  Map<int32_t, Ptr<DialogText>> mResTexts;
  // --- Stored members ------------------------------------------------------------------------------
  int32_t miNextDialogID = 1;
  int32_t miNextBranchID = 1;
  int32_t miNextItemID = 1;
  int32_t miNextExchangeID = 1;
  int32_t miNextLineID = 1;
  int32_t miNextTextID = 1;
  int32_t miNextChoreID = 1;
  String mName;                                     // not stored: set only by operation 22
  uint32_t mTaskID = 0;
  int32_t mProjectID = -1;
  String mResourcePath;
  DArray<int32_t> mDialogs;                         // the dialogs, in order
  DArray<int32_t> mSoloItems;                       // the items outside any branch, in order
  DArray<int32_t> mTexts;                           // the stand-alone texts, in order

 private:
  // Reading one kind's keys and elements into its table; the answer of the
  // first failure, else 1.
  template <class T>
  int32_t ReadTable(MetaStream& stream, int32_t count, Map<int32_t, Ptr<T>>& table);
  template <class T>
  int32_t WriteTable(MetaStream& stream, Map<int32_t, Ptr<T>>& table);
  void LinkAndNameAfterLoad();
};

inline void PtrRefCountHook(DialogResource*, int) {}  // resources belong to the object cache or their maker

template <> struct MetaTypeName<DialogResource> { static constexpr MetaName kName{"DialogResource"}; };

// Extension "dlg"; the 13 stored members in stored order, then the six
// tables (not stored); ids 16, 74, 75, 22. New, Delete, Construct and
// Destroy; no copy entry.
template <> struct MetaBuilder<DialogResource> {
  static constexpr MetaObjectOperations kOperations = [] {
    MetaObjectOperations table = MetaObjectOps<DialogResource>::kTable;
    table.mpCopyConstruct = nullptr;
    return table;
  }();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
