// DlgNodeInstanceSequence: the running instance of a Sequence node. Each time
// a run reaches the node it plays the chain of one element, the current one,
// as a nested run of its organizer, and then counts as done; the next time it
// plays the element that follows. Elements placed first come first and
// elements placed last come last; the others keep their data order or are
// shuffled with the engine-wide random generator. An element plays a set
// number of times in a row (or without limit); the whole order then loops,
// plays once and finishes, or plays once and repeats its final element for
// ever. Elements whose visibility fails are skipped.
//
// The position (order, current index, plays left, counters) lives in the
// dialog state property set under the node's keys "complete cycles", "cur elem
// index", "finished", "final shuffle", "elem data" and "elem uses in cycle",
// so a later instance of the same node, in another run or after a saved game
// is loaded, carries on where the last one stopped. "elem data" holds, per
// element in play order, its id and the plays it has left
// (DCArray<DlgNodeInstanceSequence::ElemInstanceData>). Plays are used only in
// the run and text modes; an evaluating look-ahead may skip unplayable
// elements and rebuild the order, and saves what it changed.
//
// Ownership: reference-counted (DlgContext); owns its element instances and
// the organizer's executor. Threads: main thread.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "dialog/dlg/DlgChildInstance.h"
#include "dialog/dlg/DlgNodeInstance.h"
#include "dialog/dlg/DlgNodeInstanceOrganizer.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "meta/DlgObjID.h"
#include "meta/MetaClassDescription.h"

class Dlg;
class DlgNode;
class DlgNodeSequence;

class DlgNodeInstanceSequence : public DlgNodeInstance, public DlgNodeInstanceOrganizer {
 public:
  // The saved form of one element instance.
  struct ElemInstanceData {
    DlgObjID mElemID;                               // the element's id (null by default)
    int32_t miCurNumUsesRemaining = 0;              // how many more times the element may be chosen
  };

  // The run-time state of one element; the parent context of nothing (the
  // element's chain runs as a nested run of the Sequence instance).
  class ElemInstance : public DlgChildInstance {
   public:
    // From the element child of that id: plays left -1 for an unlimited
    // element, else its repeat count (a repeat value outside the known ones
    // counts as one play).
    ElemInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, const WeakPtr<DlgNode>& node,
                 const DlgObjID& childID);
    ~ElemInstance() override;

    DlgObjID mElemID;                               // the element child it stands for
    int32_t miCurNumUsesRemaining = 1;              // plays left in a row: -1 unlimited, 0 used up
  };

  DlgNodeInstanceSequence(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, const WeakPtr<DlgNode>& node);
  ~DlgNodeInstanceSequence() override;

  void Accept(Ptr<DlgContextVisitor> visitor) override;
  void Init() override;
  int32_t Update() override;
  void EmptyHook() override {}
  void GetActiveInstance(Ptr<DlgNodeInstance>& out) override;
  void FindChildInstance(Ptr<DlgChildInstance>& out, DlgObjID childID) override;
  void Terminate() override;
  void GetOrganizer(Ptr<DlgInstance>& out) override;
  bool HasRunningChild(DlgObjID& outChildID) override;
  void LoadState() override;
  void SaveState() override;
  bool HasSavedState() override;
  void RegisterStateKeys() override;

  // Visible by the conditions, and not finished.
  bool EvaluateVisibility(DlgStatePropKeyOwner* keys, Ptr<DlgContext> context) override;

  // The first node of the current element's chain (the null id when nothing
  // plays); in the run and text modes this uses one play of it.
  void GetNextNodeID(DlgObjID& outNode, int32_t mode, DlgObjID& outChildID, bool visit, bool notify,
                     Handle<Dlg>* outDlg) override;

  int32_t mCurElemIndex = 0;                        // index of the current element in mElemInstances
  int32_t mCompleteCycles = 0;                      // passes through the order that used an element
  bool mbFinished = false;                          // a single sequence ran out: nothing more plays
  int32_t mElemUsesInCycle = 0;                     // plays since the order was last built
  DlgObjID mFinalShuffleElemID;                     // the element the last shuffle put last; null: none
  DCArray<Ptr<ElemInstance>> mElemInstances;        // the elements in play order

 private:
  DlgNodeSequence* GetSequenceNode() const;         // the node, or null once it is gone
  ElemInstance* GetCurrentElement() const;          // at mCurElemIndex, or null outside the order
  // An element instance made from the element of that id (null when the node
  // or the element is gone), with its died-off key registered.
  Ptr<ElemInstance> MakeElemInstance(const DlgObjID& elemID);
  bool IsPlayable(ElemInstance* elem);
  void BuildElementOrder();
  void NewCycle();
  void UseCurrentElement(bool notify);
  bool AdvanceToNextPlayable();
  bool IsSavedOrderStale();
};

template <> struct MetaTypeName<DlgNodeInstanceSequence::ElemInstance> {
  static constexpr MetaName kName{"DlgNodeInstanceSequence::ElemInstance"};
};
template <> struct MetaTypeName<DlgNodeInstanceSequence::ElemInstanceData> {
  static constexpr MetaName kName{"DlgNodeInstanceSequence::ElemInstanceData"};
};

// No flags; members "mElemID" (DlgObjID), "miCurNumUsesRemaining" (int32); no
// operations of its own (built in types/DialogTypeDescriptions.cpp).
template <> struct MetaBuilder<DlgNodeInstanceSequence::ElemInstanceData> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
