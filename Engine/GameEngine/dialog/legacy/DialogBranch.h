// DialogBranch: one named section of a legacy dialog: the items the player
// chooses from (mItems), the items run on entering and on leaving it, its
// entry and exit scripts, and whether its background chore goes on playing
// across jumps.
//
// Stored after its base part: mName, mItems, mEnterItemID, mExitItemID,
// mEnterItems, mExitItems, mEnterScript, mExitScript, mPersistBGChore.
// Reading converts the older single enter and exit item ids: one that is not
// 0 joins the end of its list (unless the list holds it), becomes 0 and
// marks the stream changed. Written files therefore hold 0 in both.
//
// Ownership: its resource's branch table. Threads: as the resource.
#pragma once

#include <cstdint>

#include "containers/DArray.h"
#include "core/String.h"
#include "dialog/legacy/DialogBase.h"

class DialogItem;

class DialogBranch : public DialogBase {
 public:
  DialogBranch();                                   // no resource, empty name and lists, ids 0
  ~DialogBranch() override = default;

  Handle<PropertySet> GetDefaultProps() override;   // "Default_Dialog_Branch.prop"
  // Empties mItems, then mEnterItems, then mExitItems, each from its last id
  // to its first, removing each item from the resource.
  void RemoveChildren() override;
  void CollectLangResIDs(DCArray<int32_t>& ids) override;
  void CountLangResIDs(Map<int32_t, int32_t>& counts) override;
  String GetName(bool) override { return mName; }
  void Refresh() override;                          // to the items of the three lists
  // The branch's own guides over the inherited ones, to the items of the
  // three lists.
  void ResolveStyleGuides(const Map<String, StyleGuideRef>& inherited) override;
  bool HasUIDs() override;
  // The item moves within the first list that holds it (mItems, then
  // mEnterItems, then mExitItems), never into another list.
  bool MoveChild(int32_t childID, bool up) override;
  int32_t GetID() override;
  void LinkChildren() override;                     // the items of the three lists
  MetaClassDescription* GetMetaClassDescription() override;

  // The item at an index of a list; null outside it or without the item.
  Ptr<DialogItem> GetItemFromList(const DArray<int32_t>& list, int32_t index) const;
  Ptr<DialogItem> GetItem(int32_t index) const { return GetItemFromList(mItems, index); }
  Ptr<DialogItem> GetEnterItem(int32_t index) const { return GetItemFromList(mEnterItems, index); }
  Ptr<DialogItem> GetExitItem(int32_t index) const { return GetItemFromList(mExitItems, index); }
  bool HasItemID(int32_t id) const;                 // in any of the three lists

  static int32_t OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);
  static int32_t OnGetObjectsOfType(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo);

  String mName;
  DArray<int32_t> mItems;                           // the choices, in display order
  DArray<int32_t> mEnterItems;                      // run on entering, in order
  DArray<int32_t> mExitItems;                       // run on leaving, in order
  int32_t mEnterItemID = 0;                         // older single enter item; 0 after reading
  int32_t mExitItemID = 0;                          // older single exit item; 0 after reading
  String mEnterScript;
  String mExitScript;
  bool mPersistBGChore = false;
};

template <> struct MetaTypeName<DialogBranch> { static constexpr MetaName kName{"DialogBranch"}; };

// Members "Baseclass_DialogBase" and the nine above in stored order; ids 74,
// 4, 28. No New or copy entry.
template <> struct MetaBuilder<DialogBranch> {
  static constexpr MetaObjectOperations kOperations = DialogElementOperations<DialogBranch, false, false>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
