// DlgDownstreamVisibilityConditions: the part of a node's or child's
// visibility test that asks whether a node of given kinds can be reached
// further down the dialog's flow. Bit (id - 1) of mNodeTypeFlags selects the
// node kind of class id `id` (1 to 18); bits 18 to 31 select nothing. The
// search gets mMaxNumNodeEvals as its budget.
//
// The masks of the node kinds live in one shared table that InitNodeTypeMasks
// fills at the node-dialog manager's start-up; until then no kind is set.
//
// A plain value; any thread may use its own. The mask table is written once
// at start-up, before dialogs run.
#pragma once

#include <cstdint>

#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"

class DlgChild;
class DlgContext;
class DlgNode;

class DlgDownstreamVisibilityConditions {
 public:
  static constexpr int32_t kFirstNodeClassID = 1;  // Choices
  static constexpr int32_t kLastNodeClassID = 18;  // StoryBoard
  static constexpr int32_t kDefaultMaxNumNodeEvals = -999;

  static void InitNodeTypeMasks();                 // entry id := 1 << (id - 1), ids 1 to 18
  static uint32_t GetNodeTypeMask(int32_t classID);  // the table's entry; 0 outside 1 to 18

  bool IsNodeTypeSet(int32_t classID) const;       // mNodeTypeFlags holds the id's (non-zero) mask
  void SetNodeType(int32_t classID, bool on);      // sets or clears the id's mask

  // Whether a node of a selected kind lies downstream of the child's chain
  // (when a child is given) or of the node's next link. No kind selected:
  // true, without a search. No context, no loaded dialog, no node or child,
  // or no dialog manager: false. The search is the manager's evaluation in
  // a new evaluate-mode context on the context's dialog and state set, with
  // *budget as its node budget; the remainder is written back.
  bool Evaluate(DlgContext* context, int32_t* budget, const DlgNode* node, const DlgChild* child = nullptr) const;

  Flags mNodeTypeFlags;                            // selected node kinds; 0: no downstream test
  int32_t mMaxNumNodeEvals = kDefaultMaxNumNodeEvals;  // the search's budget
};

template <> struct MetaTypeName<DlgDownstreamVisibilityConditions> {
  static constexpr MetaName kName{"DlgDownstreamVisibilityConditions"};
};

// No flags; members "mNodeTypeFlags" (Flags), "mMaxNumNodeEvals" (int32); no
// operations of its own.
template <> struct MetaBuilder<DlgDownstreamVisibilityConditions> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
