// DlgVisibilityConditions: when a node or child of a node dialog is visible:
// an optional game-logic rule, a dies-off switch (once the owner has died off
// at run time it stays hidden), a script expression and a downstream test.
//
// The rule is made on first use (GetRule) and owned here; bit value 1 of
// mFlags says that it exists. A rule that exists but is empty is left out
// when the object is written or folded into a CRC: it is neither flagged nor
// stored, so such an object reads back without a rule.
//
// Stored form: mbDiesOff, mFlags, mDownstreamVisCond, mScriptVisCond, then
// the rule when the stored mFlags holds bit value 1.
//
// Ownership: the owner (a node or child) holds this by value; it owns its
// rule, and copies never share one. The run-time test holds it by weak
// pointer. Threads: main thread.
#pragma once

#include <cstdint>

#include "core/String.h"
#include "dialog/dlg/DlgDownstreamVisibilityConditions.h"
#include "handles/WeakPointer.h"
#include "meta/Flags.h"
#include "meta/MetaClassDescription.h"

class Rule;

class DlgVisibilityConditions : public WeakPointerID {
 public:
  enum : uint32_t { eFlag_HasRule = 0x1 };        // mFlags: the object has a rule

  DlgVisibilityConditions() = default;            // no rule, flags 0, downstream {0, -999}, not dying off
  DlgVisibilityConditions(const DlgVisibilityConditions& other);  // as default, then assignment
  DlgVisibilityConditions& operator=(const DlgVisibilityConditions& other);  // the rule copied, not shared
  ~DlgVisibilityConditions() override;            // the rule goes with it

  // Flag bit value 1 is set; with requireNonEmpty, also a rule that is not empty.
  bool HasRule(bool requireNonEmpty) const;
  // The rule, made on first use: bound to the game-logic set, its flag 2
  // cleared and 4 set; sets bit value 1. Never null.
  Rule* GetRule();
  void ClearRule();                               // destroys the rule; clears bit value 1
  // Adds the other's tests: its non-empty rule replaces this one, its
  // dies-off switch and its script (when not empty) are taken, the node
  // kinds are or-ed; the budget stays.
  void MergeFrom(const DlgVisibilityConditions& other);

  // The meta-operations the description installs.
  static int32_t OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);      // 74
  static int32_t OnPostSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream);  // 75
  static int32_t OnAddToCRC32(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pInfo);       // 15

  Rule* mpRule = nullptr;                         // owned; null until first used (not a member)
  Flags mFlags;                                   // bit value 1: has a rule
  DlgDownstreamVisibilityConditions mDownstreamVisCond;
  bool mbDiesOff = false;                         // hidden once the owner has died off
  String mScriptVisCond;                          // script expression; empty: no script test
};

template <> struct MetaTypeName<DlgVisibilityConditions> { static constexpr MetaName kName{"DlgVisibilityConditions"}; };

// Flag 8; members "mbDiesOff", "mFlags" (0x20), "mDownstreamVisCond",
// "mScriptVisCond"; operations 4 (does nothing), 74, 75, 15.
template <> struct MetaBuilder<DlgVisibilityConditions> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
