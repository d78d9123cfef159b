// DlgExecutor: a set of running dialog instances (DlgInstance) and their
// stepping. It starts a run at a node or at the chain a child heads, steps
// every run once per frame (at most 25 steps a run), stops runs at once or
// at the end of the next Update, pauses and resumes them, and walks dialogs
// without playing them (evaluation runs) for the look-ahead searches.
//
// There are several executors: the node-dialog manager is the root one; a
// composite node instance that runs child chains owns its own. A nested
// executor's runs share the outer run's id, request list and run-local
// property set, since their contexts derive from the outer run's.
//
// Update walks a copy of the set, so a run started from a callback during
// the walk takes its first step in the next Update.
//
// Ownership: the set holds one reference per run. Threads: main thread.
#pragma once

#include <cstdint>

#include "containers/DCArray.h"
#include "containers/Set.h"
#include "dialog/dlg/DlgInstance.h"
#include "dialog/dlg/DlgStructs.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "meta/DlgObjID.h"

class Dlg;
class DlgContext;
class DlgNodeCriteria;
class DlgNodeExchange;
class DlgVisibilityConditionsOwner;
class DlgVisibilityConditionsOwnerInstance;
class Symbol;

class DlgExecutor {
 public:
  // mFlags bits.
  enum : uint32_t {
    eDlgExecutorFlag_Root = 1,                     // runs act on jumps and exits
    eDlgExecutorFlag_Evaluating = 2,               // runs act on jumps (and kind 2 when not root)
  };
  // Bits of the request mask handed to DlgInstance::ProcessRequests.
  enum : uint32_t {
    eDlgRequestMask_Jump = 1,
    eDlgRequestMask_Exit = 2,
    eDlgRequestMask_Kind2 = 4,
  };
  static constexpr int32_t kMaxStepsPerFrame = 25;  // steps of one run in one Update
  static constexpr int32_t kMaxEvaluateSteps = 3;   // steps of an evaluation run

  // The first Exchange node an evaluation met, and the dialog it ran in.
  struct FoundExchange {
    DlgNodeExchange* mpNode = nullptr;
    Handle<Dlg> mhDlg;
  };

  DlgExecutor() = default;
  DlgExecutor(const DlgExecutor&) = delete;
  DlgExecutor& operator=(const DlgExecutor&) = delete;

  // --- Virtual operations, in slot order ------------------------------------------------------
  virtual ~DlgExecutor();                          // removes every run (base OnInstanceRemoved)
  // Terminates the run's current node, calls its end callbacks when asked,
  // then removes it now or queues it for the end of the next Update (queued
  // also when no run has the id).
  virtual void Stop(int32_t id, bool now, bool fireEndCallbacks);
  virtual void OnInstanceStarted(const Ptr<DlgInstance>& instance);  // after a run joined the set
  virtual void OnInstanceRemoved(const Ptr<DlgInstance>& instance);  // just before a run leaves it
  // Veto asked before a run starts; true here.
  virtual bool CanStart(DlgVisibilityConditionsOwnerInstance* probeVisibility, DlgVisibilityConditionsOwner* owner,
                        const Ptr<DlgContext>& probe);
  virtual void OnContextNotice(Ptr<DlgContext> context, int32_t a, int32_t b);  // never called; empty

  // --- Runs -----------------------------------------------------------------------------------
  // Starts a run at node of the context's dialog; answers the context's
  // unique id, or -1 (no such node, or CanStart said no). With stepNow the
  // run takes one step and acts on one request at once.
  int32_t RunDialog(Ptr<DlgContext> context, const DlgObjID& node, bool stepNow);
  // Starts a run at the chain that the child record child of node heads.
  int32_t RunDialogFromChild(Ptr<DlgContext> context, const DlgObjID& node, const DlgObjID& child, bool stepNow);
  void Update();                                   // one frame of every run not paused
  void StopAll();                                  // Stop(id, now, no end callbacks) for every run
  void StopAfterNodeCompletes(int32_t id);
  void Pause(int32_t id);
  void Resume(int32_t id);
  Ptr<DlgInstance> FindInstance(int32_t id) const; // the first with the id in set order, or null
  void RemoveInstance(int32_t id);                 // the first with the id: OnInstanceRemoved, then erased
  void RemoveAllInstances();                       // RemoveInstance for a copy of every id
  uint32_t GetRequestMask() const;                 // from mFlags
  int32_t GetInstanceCount() const { return static_cast<int32_t>(mInstances.size()); }

  // --- Evaluation -----------------------------------------------------------------------------
  // Walks from node (through child unless it is null) in a run that is
  // stepped at most 3 times and then removed; the request list is restored
  // afterwards. The context's visitors see every node instance it makes.
  void Evaluate(Ptr<DlgContext> context, const DlgObjID& node, const DlgObjID& child);
  // The first node that meets criteria on an evaluation from (node, child);
  // an empty dlg means the parent's dialog; an empty result when none.
  void EvaluateToNodeFromChild(DlgStructs::DlgObjIDAndDlg& result, const Ptr<DlgContext>& parent,
                               const Handle<Dlg>& dlg, const DlgNodeCriteria& criteria, const DlgObjID& node,
                               const DlgObjID& child, bool textMode);
  void EvaluateToNode(DlgStructs::DlgObjIDAndDlg& result, const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                      const DlgNodeCriteria& criteria, const DlgObjID& node, bool textMode);
  void EvaluateToNodeByName(DlgStructs::DlgObjIDAndDlg& result, const Ptr<DlgContext>& parent,
                            const Handle<Dlg>& dlg, const DlgNodeCriteria& criteria, const Symbol& nodeName,
                            bool textMode);
  // Appends every node that meets criteria on the evaluation, in the order met.
  void CollectNodes(DCArray<DlgStructs::DlgObjIDAndDlg>& out, const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                    const DlgNodeCriteria& criteria, const DlgObjID& node, const DlgObjID& child, bool textMode);
  // Whether a node meeting criteria with execution count 0 lies ahead of
  // (node, child), looking through at most depth further Choices nodes.
  bool LeadsToUnplayedNode(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, const DlgNodeCriteria& criteria,
                           const DlgObjID& node, const DlgObjID& child, int32_t depth, bool trackVisited);
  // The first Exchange node an evaluation entering node through child meets.
  void FindFirstExchangeFromChild(FoundExchange& result, const Ptr<DlgContext>& context, const Handle<Dlg>& dlg,
                                  const DlgObjID& node, const DlgObjID& child);

  Set<Ptr<DlgInstance>, PtrAddressLess<DlgInstance>> mInstances;  // ordered by address; one reference each
  DCArray<int32_t> mPendingRemovals;               // ids removed at the end of the next Update
  uint32_t mFlags = 0;

 private:
  // RunDialog and RunDialogFromChild, answering the new run itself (null
  // when none started): an evaluation keeps hold of its own run, whose id
  // another run of this executor may carry too.
  Ptr<DlgInstance> StartRun(const Ptr<DlgContext>& context, const DlgObjID& node, bool stepNow);
  Ptr<DlgInstance> StartRunFromChild(const Ptr<DlgContext>& context, const DlgObjID& node, const DlgObjID& child,
                                     bool stepNow);
  void RemoveRun(const Ptr<DlgInstance>& instance);  // OnInstanceRemoved, erased, waiters called
  // The evaluation behind the searches: every node meeting criteria (only
  // the first with stopOnFind) appended to out.
  void FindNodes(DCArray<DlgStructs::DlgObjIDAndDlg>& out, const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                 const DlgNodeCriteria& criteria, const DlgObjID& node, const DlgObjID& child, bool textMode,
                 bool stopOnFind);
  bool LeadsToUnplayedNode(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, const DlgNodeCriteria& criteria,
                           const DlgObjID& node, const DlgObjID& child, int32_t depth, Set<DlgObjID, DlgObjIDLess>& visited,
                           bool trackVisited);
};
