// DlgNodeInstance: the run-time object of one node of a running node dialog,
// made by the node's CreateInstance from the parent context (the dialog
// instance or a composite's instance), the dialog to work on (the empty
// handle: the parent's) and a weak pointer to the node. The executor and
// the dialog instance call Init once, Update once per step until it reports
// done, and Pause, Resume, Stop or Terminate as the run requires.
//
// Every kind's Update opens with one of two frames: the full frame (the
// visitors only once the node is visible, then StopIfMarked, answering 4
// when stopped) or the short frame (the visitors only); the kinds count the
// node as executed on their first step. NotifyBegin and NotifyEnd call the
// scripts' node callbacks in the run mode.
//
// Ownership: reference-counted (DlgContext's count) through
// Ptr<DlgNodeInstance>; the executor, the dialog instance, a composite
// parent, choices and visitors may hold it. Threads: main thread.
#pragma once

#include <cstdint>

#include "containers/Map.h"
#include "core/String.h"
#include "dialog/dlg/DlgChildInstance.h"
#include "dialog/dlg/DlgContext.h"
#include "dialog/dlg/DlgVisibilityConditionsOwnerInstance.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "meta/DlgObjID.h"

class Dlg;
class DlgInstance;
class DlgNode;

class DlgNodeInstance : public DlgContext, public WeakPointerID, public DlgVisibilityConditionsOwnerInstance {
 public:
  // mStatus, and the answer of Update.
  enum : int32_t {
    eStatusReady = 1,                              // made or re-initialised; no step yet
    eStatusRunning = 2,                            // the work takes more steps
    eStatusDone = 3,                               // finished; the run goes on after it
    eStatusStopped = 4,                            // ended by a stop mark or the composite parent
  };
  // The node-kind entry of the callback maps that stands for every kind,
  // and the two class ids it leaves out (taken choices, conditional cases).
  static constexpr int32_t kAllKindsCallbackID = 21;
  static constexpr int32_t kChoiceCallbackClassID = 22;
  static constexpr int32_t kCaseCallbackClassID = 23;

  // The context derived from parent and dlg; the visibility part on the
  // node's conditions (null once the node is gone); status 1, not marked.
  DlgNodeInstance(Ptr<DlgContext> parent, Handle<Dlg> dlg, WeakPtr<DlgNode> node);
  ~DlgNodeInstance() override;

  // --- Virtual operations, in slot order (after DlgContext's) ---------------------------------
  void Accept(Ptr<DlgContextVisitor> visitor) override;  // the kind's visit; here VisitNodeInstance
  virtual void Init();                             // registers the node's "vis died off" key
  // One step; the new status. Every kind implements it (opening with
  // BeginFullFrame or BeginShortFrame).
  virtual int32_t Update() = 0;
  virtual void EmptyHook() {}
  virtual void GetActiveInstance(Ptr<DlgNodeInstance>& out);  // this instance
  virtual void FindChildInstance(Ptr<DlgChildInstance>& out, DlgObjID childID);  // null
  virtual void Terminate();                        // Stop
  virtual void Pause() {}
  virtual void Resume() {}
  virtual void GetOrganizer(Ptr<DlgInstance>& out);  // null (out is reset)
  virtual bool HasRunningChild(DlgObjID& childID);   // false, nothing written
  virtual void Stop() {}
  virtual void LoadState() {}
  virtual void SaveState() {}
  virtual bool HasSavedState() { return false; }
  virtual void RegisterStateKeys() {}

  // The visibility part: the downstream search from the running child (when
  // HasRunningChild names one) and then from the node's own link.
  bool EvaluateDownstreamVisibility() override;

  // --- The frames of Update -------------------------------------------------------------------
  // Full frame: VisitOnce unless the node exists and is hidden, then
  // StopIfMarked; false when the instance is now stopped (Update answers 4).
  bool BeginFullFrame();
  void BeginShortFrame() { VisitOnce(); }          // the short frame: VisitOnce only

  // --- Other operations -----------------------------------------------------------------------
  int32_t GetStatus() const { return mStatus; }
  WeakPtr<DlgNode> GetNode() const { return mpNode; }  // a counted copy
  void StopIfMarked();                             // marked and not stopped: Stop, then status 4
  void NotifyBegin();                              // run mode and the node exists: the begin callbacks
  void NotifyEnd();                                // the same, end callbacks

  // The scripts' node callbacks (the begin or end map, from a node class id
  // to a Lua function name): the function of classID, then the one of
  // entry 21 unless classID is 22 or 23, each called with the dialog's
  // name, "dlg_id: <id>", the run's id and the count.
  static void CallNodeBeginCallbacks(int32_t classID, const Handle<Dlg>& dlg, const DlgObjID& id, int32_t uniqueID,
                                     int32_t count);
  static void CallNodeEndCallbacks(int32_t classID, const Handle<Dlg>& dlg, const DlgObjID& id, int32_t uniqueID,
                                   int32_t count);
  static void CallNodeCallbacks(const Map<int32_t, String>& callbacks, int32_t classID, const Handle<Dlg>& dlg,
                                const DlgObjID& id, int32_t uniqueID, int32_t count);

  WeakPtr<DlgNode> mpNode;                         // null once the dialog is gone
  int32_t mStatus = eStatusReady;
  bool mbStopMarked = false;                       // a stopping finder met this instance

 protected:
  // The node's execution count +1 in the run's state (none once the node
  // is gone).
  void CountExecution();
  // The mode handling the acting kinds open Update with, after their frame:
  // evaluating, the node is done and not counted; in the text mode it is
  // counted on its first step and done; in the run mode the first step
  // counts it. True when Update answers mStatus at once (every mode but the
  // run mode); false when the kind goes on with its run-mode work.
  bool TakeLookAheadStep();
};

inline void PtrRefCountHook(DlgNodeInstance* instance, int delta) {
  PtrRefCountHook(static_cast<DlgContext*>(instance), delta);
}
