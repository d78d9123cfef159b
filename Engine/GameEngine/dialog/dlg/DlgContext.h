// DlgContext: the reference-counted base of every run-time object of a node
// dialog: the dialog run, its node and child instances, and the short-lived
// contexts that look ahead through a dialog without playing it.
//
// A context names the dialog worked on (mhDlg, locked so the object cache
// keeps it loaded), the mode (1 run, 2 evaluate, 3 text) and the run's
// unique id, and carries by sharing what every object of one run has in
// common: the dialog state property set (kept across runs and saved), the
// run-local property set and the request list (both made on first use, held
// through counted holders), and the visitors that every node instance of the
// run applies to itself once (VisitOnce).
//
// A context derived from another (the derived constructor, copy assignment)
// takes all of this from its parent: same id, same state set, the same
// holders (shared, not copied), same mode, same visitors; it may work on
// another dialog.
//
// Ownership: shared by Ptr<DlgContext> (and the Ptrs of derived classes),
// which count on mRefCount; the last one deletes the object. The holders are
// counted by the contexts holding them. Threads: main thread; the counts
// change with atomic additions because Ptr hooks are shared engine-wide.
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/DCArray.h"
#include "containers/Map.h"
#include "containers/Set.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "core/UID.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "meta/DlgObjID.h"

class Dlg;
class DlgContextVisitor;
class DlgContextVisitorFactory;
class DlgRequestList;
class PropertySet;

void PtrRefCountHook(DlgContextVisitor* visitor, int delta);

class DlgContext : public UID::Owner {
 public:
  // mMode.
  enum : int32_t {
    eModeRun = 1,                                  // nodes play; node callbacks fire
    eModeEvaluate = 2,                             // nodes are walked without playing
    eModeText = 3,                                 // text look-ups: choices count and finish
  };

  // Request kinds (Request::mKind) and the priorities their posters use.
  enum : int32_t {
    eRequestJump = 1,                              // priority 500; arguments below
    eRequestReturn = 2,                            // priority 500
    eRequestExit = 3,                              // priority 1000 (PushRequest)
    eRequestStop = 4,                              // priority 2000 (a stopping finder)
  };
  enum : int32_t {
    ePriorityLow = 500,
    ePriorityMedium = 1000,
    ePriorityHigh = 2000,
  };
  // The answer of the node budget when none is set.
  static constexpr int32_t kNoNodeCount = -999;

  // Property keys: run-local set ...
  static const Symbol kNodeCountRemainingKey;      // "node_count_remaining" (int32)
  static const Symbol kPostExitScriptCallsKey;     // "post_exit_script_calls" (DCArray<String>)
  static const Symbol kActiveInstanceChoicesKey;   // "dlg active instance choices" (PropertySet)
  static const Symbol kPendingInstanceChoicesKey;  // "dlg pending instance choices" (PropertySet)
  // ... state set ...
  static const Symbol kExecutionCountMapKey;       // "id_execution_count_map" (Map<DlgObjID,int>)
  // ... and the arguments of a jump request.
  static const Symbol kJumpToNodeIDKey;            // "jump to node id" (DlgObjID)
  static const Symbol kJumpToNodeDlgKey;           // "jump to node dlg" (Handle<Dlg>)
  static const Symbol kPendingNodesPostJumpKey;    // "pending nodes post jump"
  // The name of the dialog state set.
  static const String kStatePropsName;             // "all_dlg_state.prop"

  // One request of the run's list (DlgRequestList.h).
  struct Request;
  // A copy of the run's request list, taken before a step and put back after.
  struct RequestSnapshot;

  // The run-local property set, shared by every context of a run.
  struct SharedProps {
    std::atomic<int32_t> mRefCount{1};             // contexts holding it
    PropertySet* mpProps = nullptr;                // made on first request ("PropertySet" pool)
  };
  // The request list, shared by every context of a run.
  struct SharedRequests {
    std::atomic<int32_t> mRefCount{1};             // contexts holding it
    DlgRequestList* mpList = nullptr;              // made on first request
  };

  // Mode 1, id -1, no state set, no holders, the empty handle, no visitors.
  DlgContext();
  // A new run: the id drawn from generator (null: the dialog manager's), the
  // state set given or, when null, the saved "all_dlg_state.prop"; new empty
  // holders.
  DlgContext(const Handle<Dlg>& dlg, int32_t mode, UID::Generator* generator, const Ptr<PropertySet>& stateProps);
  // Derived: a default context assigned from parent (not null), then working
  // on dlg unless that is the empty handle.
  DlgContext(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg);
  // Every field, mbVisited included; the holders shared; the count starts at 0.
  DlgContext(const DlgContext& other);
  // Id, state set, holders (new +1 first, then old -1), mode, dialog and
  // visitors; mbVisited becomes false. The count stays.
  DlgContext& operator=(const DlgContext& other);
  // Empties the visitors, unlocks and clears the dialog, releases the
  // request holder, the props holder and the state set, in that order.
  ~DlgContext() override;

  // Calls visitor's operation for this object's kind; the base only lets the
  // visitor go.
  virtual void Accept(Ptr<DlgContextVisitor> visitor);

  // Replaces mhDlg, moving the lock to the new dialog.
  void SetDlg(const Handle<Dlg>& dlg);

  // Visitors.
  void ApplyVisitors(Ptr<DlgContext> target);      // target's Accept with each visitor, in set order
  void VisitOnce();                                // ApplyVisitors(this) the first time only
  Ptr<DlgContextVisitor> AddVisitor(DlgContextVisitorFactory* factory);  // made, attached, answered

  Symbol GetName() const;                          // Symbol of "DlgContext" + id in decimal
  Ptr<PropertySet> GetStateProps() const;          // the state set, looked up again at each use
  PropertySet* GetSharedProps();                   // made on first request; null without a holder
  DlgRequestList* GetRequestList();                // made on first request; null without a holder

  // The node budget of the run.
  void SetNodeCountRemaining(int32_t count);       // nothing without a holder
  int32_t GetNodeCountRemaining();                 // kNoNodeCount without holder or key
  int32_t ConsumeNodeCount();                      // kNoNodeCount unchanged; else stores and answers one less

  // Requests.
  void PushRequest(int32_t priority);              // a kind-3 request of that priority
  bool IsStopRequested();                          // the first request is of kind 4
  RequestSnapshot* SaveRequests();                 // a copy of the run's list (new; free it)
  void RestoreRequests(RequestSnapshot* snapshot); // the run's list becomes the copy's
  static void FreeRequestSnapshot(RequestSnapshot* snapshot);

  // Execution counts in the state set ("id_execution_count_map").
  int32_t GetExecutionCount(const DlgObjID& id);   // 0 when never counted
  void IncrementExecutionCount(const DlgObjID& id);
  bool EraseExecutionCount(const DlgObjID& id);    // whether the id was counted

  // Lua statements to run after the dialog has ended (run-local set).
  void AddPostExitScriptCall(const String& call);
  void GetPostExitScriptCalls(DCArray<String>& out);  // untouched when there are none

  std::atomic<int32_t> mRefCount{0};               // Ptrs holding the object
  Ptr<PropertySet> mpStateProps;                   // the dialog state set; not owned
  // The object cache's record of the state set, locked while the context
  // lives: the Ptr counts nothing, and a clear of the run-time sets (a new
  // game) or a flush would otherwise free the set under a running dialog.
  // Null for a set outside the cache, which its owner keeps.
  HandleLock<PropertySet> mhStateProps;
  SharedProps* mpSharedProps = nullptr;            // the run-local set's holder
  SharedRequests* mpSharedRequests = nullptr;      // the request list's holder
  int32_t mMode = eModeRun;
  HandleLock<Dlg> mhDlg;                           // the dialog worked on
  bool mbVisited = false;                          // the visitors were applied to this context
  Set<Ptr<DlgContextVisitor>, PtrAddressLess<DlgContextVisitor>> mVisitors;

 private:
  Map<DlgObjID, int32_t, DlgObjIDLess>* GetExecutionCountMap();  // made in the state set when missing
  void AssignHolders(const DlgContext& other);
  void ReleaseHolders();
};

// Adds delta to the count with one atomic addition; at 0 the object is
// deleted through its virtual destructor.
inline void PtrRefCountHook(DlgContext* context, int delta) {
  if (context && context->mRefCount.fetch_add(delta) + delta == 0) delete context;
}
