// DlgInstance: one run of a node dialog. It holds the node instance that has
// control, walks from node to node along the dialog's chains (skipping nodes
// whose visibility test fails), carries out the run's jump and exit
// requests and reports when the run has finished.
//
// An executor (DlgExecutor) owns each run, steps it with Update (up to 25
// times a frame) and lets it act on the first request of its list with
// ProcessRequests. The run's node instances are made for the run itself, so
// they share its unique id, request list and run-local property set.
//
// Node budget: before each node instance is made the run consumes one unit of
// "node_count_remaining" and goes on only while the budget is unset (-999) or
// not negative.
//
// Ownership: reference-counted (DlgContext); the executor's set holds one
// reference while the run lives. Threads: main thread.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "containers/Deque.h"
#include "dialog/dlg/DlgContext.h"
#include "dialog/dlg/DlgNodeInstance.h"
#include "dialog/dlg/DlgStructs.h"
#include "handles/Callbacks.h"
#include "handles/Handle.h"
#include "handles/ObjOwner.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "meta/DlgObjID.h"

class Dlg;
class DlgNode;

class DlgInstance : public DlgContext, public ObjOwner {
 public:
  // mState values.
  enum : int32_t {
    eState_Finished = 1,                           // no node left: the executor removes the run
    eState_Running = 2,                            // a node keeps control for this frame
    eState_Created = 3,                            // not stepped yet
    eState_Stopped = 4,                            // stopped after a node completed; an exit request follows
  };

  // A derived context of parent (an empty dlg keeps the parent's dialog),
  // starting at the node with startNode's id in the run's dialog.
  DlgInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, const DlgObjID& startNode);
  ~DlgInstance() override;

  void Accept(Ptr<DlgContextVisitor> visitor) override;  // the visitor's VisitContext with this run

  // Makes the start node's instance current (within the budget), else the
  // first pending node's.
  void Start();
  // One step: answers mState after the step (1 finished, 2 a node keeps
  // control, 4 stopped). Calls mEndCallbacks when the run finishes.
  int32_t Update();
  // Acts on the first request of the run's list when *mask lets it (jump 1,
  // exit 2, kind 2 4), then empties the whole list; false when nothing was
  // acted on (the list is left as it was).
  bool ProcessRequests(const uint32_t* mask);

  void TerminateCurrentNode();                     // Terminate, then release the current node instance
  void ClearCurrentNode();                         // release without Terminate
  Ptr<DlgInstance> GetInnermostInstance();         // follows nested organizer runs; this run at the end
  void SetStopAfterNodeCompletes();                // on the innermost run

  // Internal steps (public for the composite kinds and tests).
  void StartPendingNode();                         // pops the front pending node and makes it current
  // Terminates the current node, makes the target current and replaces the
  // pending nodes with pending (front first).
  void JumpToNode(const DlgObjID& target, const Handle<Dlg>& targetDlg,
                  const DCArray<DlgStructs::DlgObjIDAndDlg>& pending);
  void AdvanceToNextNode();                        // the current node is done or was hidden

  // Calls mWaiterCallbacks with the run's id once and empties them. Every
  // executor removal of the run calls it, so a waiting script resumes
  // whichever way the run goes (finished, stopped, capped or reset).
  void FireWaiterCallbacks();

  Ptr<DlgNodeInstance> mpCurrentNodeInstance;      // the node with control; null between nodes and at the end
  WeakPtr<DlgNode> mpStartNode;                    // set by the constructor, cleared by Start
  Deque<DlgStructs::DlgObjIDAndDlg> mPendingNodes; // run front first when a chain ends; filled by jumps
  bool mbStopAfterNodeCompletes = false;           // end the run when the current node completes
  int32_t mState = eState_Created;
  Callbacks mEndCallbacks;                         // called with the id when the run finishes or is stopped with them
  Callbacks mWaiterCallbacks;                      // called once with the id when an executor removes the run

 private:
  // The node's instance for this run, for the dialog the node was found in
  // (empty: the run's own); null when it cannot be made.
  Ptr<DlgNodeInstance> MakeNodeInstance(DlgNode* node, const Handle<Dlg>& dlg);
  bool IsNodeVisible(DlgNodeInstance* instance, DlgNode* node);
  int32_t StopAfterCompletion();                   // exit request, state 4, no current node
  int32_t NodeStepBound() const;                   // nodes one Update may pass
};

inline void PtrRefCountHook(DlgInstance* instance, int delta) {
  PtrRefCountHook(static_cast<DlgContext*>(instance), delta);
}
