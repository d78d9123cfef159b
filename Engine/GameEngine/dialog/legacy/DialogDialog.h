// DialogDialog: the root of one legacy dialog: its name and its branches'
// ids in play order. A dialog starts at its first branch named "start" in any
// letter case (FindStartBranch); without one it has no start branch.
//
// Stored after its base part: mName, mBranches.
//
// Ownership: its resource's dialog table. Threads: as the resource.
#pragma once

#include <cstdint>

#include "containers/DArray.h"
#include "core/String.h"
#include "dialog/legacy/DialogBase.h"

class DialogBranch;

class DialogDialog : public DialogBase {
 public:
  DialogDialog();                                   // no resource, no branches, empty name
  ~DialogDialog() override = default;

  Handle<PropertySet> GetDefaultProps() override;   // "Default_Dialog_Dialog.prop"
  void RemoveChildren() override;                   // RemoveResBranch of each branch, last first
  void CollectLangResIDs(DCArray<int32_t>& ids) override;
  void CountLangResIDs(Map<int32_t, int32_t>& counts) override;
  String GetName(bool) override { return mName; }
  // The dialog's own guides over the inherited ones, to every branch: the
  // merge starts at the dialog, the root of its tree.
  void ResolveStyleGuides(const Map<String, StyleGuideRef>& inherited) override;
  bool HasUIDs() override;
  int32_t GetID() override;
  void LinkChildren() override;
  MetaClassDescription* GetMetaClassDescription() override;

  Ptr<DialogBranch> GetBranch(int32_t index) const;  // null outside mBranches or without the branch
  Ptr<DialogBranch> FindBranchByName(const String& name) const;  // the first in order, ignoring case
  Ptr<DialogBranch> FindStartBranch() const { return FindBranchByName(String("start")); }
  bool HasBranchID(int32_t id) const;

  static int32_t OnGetObjectsOfType(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo);

  DArray<int32_t> mBranches;                        // branch ids, in play order
  String mName;
};

template <> struct MetaTypeName<DialogDialog> { static constexpr MetaName kName{"DialogDialog"}; };

// Members "Baseclass_DialogBase", "mName", "mBranches"; ids 4, 28. Made
// empty by New and Construct; no copy entry.
template <> struct MetaBuilder<DialogDialog> {
  static constexpr MetaObjectOperations kOperations = DialogElementOperations<DialogDialog, true, false>();
  static constexpr const MetaObjectOperations* kObjectOperations = &kOperations;
  static void BuildTypeDescription(MetaClassDescription& d);
};
