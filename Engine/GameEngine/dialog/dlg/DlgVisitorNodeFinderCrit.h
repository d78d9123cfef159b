// DlgVisitorNodeFinderCrit: a visitor that records every node it meets that
// passes its criteria (the node's id and the dialog of the instance that
// ran it), in visiting order. Set to stop on a find (the factory's
// default), it marks the instance it found for stopping and posts a stop
// request (kind 4, priority 2000) to the run, so the walk ends there.
//
// The executor's forward searches attach one, copy their criteria into
// mCriteria, run the walk and read mFound.
//
// Ownership: as DlgContextVisitor. Threads: main thread.
#pragma once

#include "containers/DCArray.h"
#include "dialog/dlg/DlgContextVisitor.h"
#include "dialog/dlg/DlgNodeCriteria.h"
#include "dialog/dlg/DlgStructs.h"

class DlgVisitorNodeFinderCrit : public DlgContextVisitor {
 public:
  void VisitContext(Ptr<DlgContext> context) override;  // counts the visit
  void VisitNodeInstance(Ptr<DlgNodeInstance> instance) override;

  DlgNodeCriteria mCriteria;                       // what a node must meet; set after AddVisitor
  DCArray<DlgStructs::DlgObjIDAndDlg> mFound;      // every hit, in visiting order
  bool mbStopOnFind = true;                        // stop the walk at a hit
};

class DlgVisitorNodeFinderCritFactory : public DlgContextVisitorFactory {
 public:
  void CreateVisitor(Ptr<DlgContextVisitor>& out) override;
  static DlgVisitorNodeFinderCritFactory sFactory;
};
