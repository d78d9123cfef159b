// DlgNodeInstanceConditional: the running instance of a Conditional node. It
// takes the first case, in the authored order, whose visibility holds and
// plays that case's chain as a nested run of its organizer; with no case
// holding, the node is done at its first update and the run goes on past it.
// A case with empty conditions always holds, so a last such case acts as the
// default. Taking a case in the run or text mode calls the node-begin
// callbacks registered for the "conditional child" kind (23) and lets the
// case's visibility die off when it is marked to.
//
// A chosen case's visibility is evaluated twice in a row (its own test, then
// the node's case test), so a script expression of that case runs twice.
//
// Ownership: reference-counted (DlgContext); owns one case instance per case
// (made by Init) and the organizer's executor. Threads: main thread.
#pragma once

#include <cstdint>

#include "containers/Map.h"
#include "dialog/dlg/DlgConditionalCaseInstance.h"
#include "dialog/dlg/DlgNodeInstance.h"
#include "dialog/dlg/DlgNodeInstanceOrganizer.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "handles/WeakPointer.h"
#include "meta/DlgObjID.h"

class Dlg;
class DlgNode;
class DlgNodeConditional;

class DlgNodeInstanceConditional : public DlgNodeInstance, public DlgNodeInstanceOrganizer {
 public:
  DlgNodeInstanceConditional(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg, const WeakPtr<DlgNode>& node);
  ~DlgNodeInstanceConditional() override;

  void Accept(Ptr<DlgContextVisitor> visitor) override;
  void Init() override;                             // the base's, then BuildCaseInstances
  int32_t Update() override;
  void EmptyHook() override {}
  void GetActiveInstance(Ptr<DlgNodeInstance>& out) override;
  void FindChildInstance(Ptr<DlgChildInstance>& out, DlgObjID childID) override;
  void Terminate() override;
  void GetOrganizer(Ptr<DlgInstance>& out) override;
  bool HasRunningChild(DlgObjID& outChildID) override;

  void GetNextNodeID(DlgObjID& outNode, int32_t mode, DlgObjID& outChildID, bool visit, bool notify,
                     Handle<Dlg>* outDlg) override;

  // One case instance per case of the node, made anew.
  void BuildCaseInstances();
  // False only when the case exists, has an instance, and that instance's
  // visibility fails.
  bool IsCaseVisible(const DlgObjID& caseID);

  Map<DlgObjID, Ptr<DlgConditionalCaseInstance>, DlgObjIDLess> mCaseInstances;  // by case id

 private:
  DlgNodeConditional* GetConditionalNode() const;   // the node, or null once it is gone
};

