// DlgNodeInstanceChoices: the running instance of a Choices node, and the
// offered-choice machinery of a dialog run.
//
// On its first step in a run (mode 1) the instance withdraws what an earlier
// pass of the same node left on offer, works out which choices are visible,
// and offers each visible choice whose chain leads, in an evaluating
// look-ahead, to a node of a kind with class flag 1 (a node that does
// something: Choices, Chore, Exchange, Exit, Idle, Logic, Script, Wait,
// Cancel Choices, Marker). A second look-ahead from the choice gathers its
// display properties: the user properties, limited to the keys of
// "module_dlg_choice_presentation.prop", of the choice and of every node and
// child met until a Jump node without choice transparency. The instance is
// then done; the choices outlive it. When one of them has an input
// condition, the choices-available callbacks are called with the run's id.
// In the evaluate mode the node offers nothing; in the text mode it only
// counts itself executed.
//
// Offered choices live in the run-local property set under "dlg active
// instance choices": an embedded set keyed by the Choices node's id, each
// value a DCArray<Ptr<DlgChoiceInstance>> in the order offered. A second set
// of the same form, "dlg pending instance choices", is made and emptied with
// it but never filled.
//
// Once per frame, before the runs step, the manager hands every run to
// ProcessChoices: each offered choice whose conditions hold is taken (the
// "choices child" begin callbacks, the run's visitors, its died-off mark)
// and posts a jump request that plays the pre-choice chain (when visible),
// the choice's chain, then the post-choice chain (when visible); all choices
// of its node are then withdrawn.
//
// Ownership: reference-counted (DlgContext); the offered choices hold the
// instance that offered them. Threads: main thread.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "core/Symbol.h"
#include "dialog/dlg/DlgExecutor.h"
#include "dialog/dlg/DlgNodeInstance.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "meta/DlgObjID.h"

class Dlg;
class DlgChoiceInstance;
class DlgNode;
class DlgNodeChoices;
class PropertySet;

class DlgNodeInstanceChoices : public DlgNodeInstance {
 public:
  using ChoiceArray = DCArray<Ptr<DlgChoiceInstance>>;

  DlgNodeInstanceChoices(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, const WeakPtr<DlgNode>& node);
  ~DlgNodeInstanceChoices() override;

  void Accept(Ptr<DlgContextVisitor> visitor) override;
  int32_t Update() override;
  void EmptyHook() override {}
  // A new instance of the choice, pre-choice or post-choice child of that
  // id (looked for in that order), or null.
  void FindChildInstance(Ptr<DlgChildInstance>& out, DlgObjID childID) override;

  // The ids of the visible choices, in child order.
  void CollectVisibleChoices(DCArray<DlgObjID>& out);
  // Offers each choice of ids whose chain reaches a node with class flag 1.
  void OfferChoices(const DCArray<DlgObjID>& ids);

  // --- The offered choices of a run (reached through any of its contexts) ----------------------

  // The embedded set under key in the run-local set, made when missing; null
  // without a run-local set.
  static PropertySet* GetChoiceSet(const Ptr<DlgContext>& context, const Symbol& key);
  // The array of that Choices node in the set, made empty when missing.
  static ChoiceArray* GetChoiceArray(PropertySet& set, const DlgObjID& nodeID);
  // Releases that node's choices and removes its key from the set.
  static void ReleaseChoiceArray(PropertySet& set, const DlgObjID& nodeID);
  static void ReleaseNodeChoices(const Ptr<DlgContext>& context, const DlgObjID& nodeID, const Symbol& key);
  // Releases every offered choice and removes both choice sets; the manager
  // calls it when a run has ended.
  static void ReleaseAllChoices(const Ptr<DlgContext>& context);
  // Empties both choice sets (they stay), then calls the choices-changed
  // callbacks with the run's id.
  static void CancelAllChoices(const Ptr<DlgContext>& context);
  // Every offered choice of the run: by node id in key order, then in each
  // node's offering order.
  static void GetActiveChoices(const Ptr<DlgContext>& context, DCArray<Ptr<DlgChoiceInstance>>& out);
  // Takes every offered choice whose conditions hold (see the header
  // block); once per frame per run, before the runs step.
  static void ProcessChoices(const Ptr<DlgContext>& context);

  DlgExecutor mExecutor;                            // runs the look-aheads of the choices

 private:
  DlgNodeChoices* GetChoicesNode() const;           // the node, or null once it is gone
};

