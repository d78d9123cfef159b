// DlgVisibilityConditionsOwnerInstance: the run-time visibility test of a
// node instance or child instance, over the node's or child's
// DlgVisibilityConditions (held weakly: the test reads "visible" once the
// dialog is gone).
//
// EvaluateVisibility: the rule (when the conditions carry one), the died-off
// state (kept in the context's state property set under the owner's "vis
// died off" key, so it outlives the instance), the downstream search and
// the script expression, which runs as a Lua chunk on every evaluation; an
// explicit "false" or "nil" result hides the owner.
//
// Ownership: a base part of its instance. Threads: main thread.
#pragma once

#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "meta/DlgObjID.h"

class DlgContext;
class DlgStatePropKeyOwner;
class DlgVisibilityConditions;

void PtrRefCountHook(DlgContext* context, int delta);

class DlgVisibilityConditionsOwnerInstance {
 public:
  explicit DlgVisibilityConditionsOwnerInstance(const WeakPtr<DlgVisibilityConditions>& conditions);
  DlgVisibilityConditionsOwnerInstance(const DlgVisibilityConditionsOwnerInstance&) = delete;
  DlgVisibilityConditionsOwnerInstance& operator=(const DlgVisibilityConditionsOwnerInstance&) = delete;
  virtual ~DlgVisibilityConditionsOwnerInstance();

  // Whether the owner may run now; keys: the owner's state keys.
  virtual bool EvaluateVisibility(DlgStatePropKeyOwner* keys, Ptr<DlgContext> context);
  // Whether a node of the selected kinds lies ahead (true here; node and
  // child instances search).
  virtual bool EvaluateDownstreamVisibility();

  // The died-off state under the owner's key in the context's state set.
  void MarkDiedOff(DlgStatePropKeyOwner* keys, Ptr<DlgContext> context);  // when the conditions die off
  void LoadDiedOff(DlgStatePropKeyOwner* keys, Ptr<DlgContext> context);
  void StoreDiedOff(DlgStatePropKeyOwner* keys, Ptr<DlgContext> context);
  bool HasDiedOffState(DlgStatePropKeyOwner* keys, Ptr<DlgContext> context);

  // Registers the "vis died off" key (kind 256) of the object id; a kind
  // already registered keeps its key.
  static void RegisterStatePropKeys(DlgStatePropKeyOwner* keys, const DlgObjID& id);

  bool mbDiedOff = false;                          // the owner has run and its conditions die off
  WeakPtr<DlgVisibilityConditions> mpVisCond;      // may be null
};
