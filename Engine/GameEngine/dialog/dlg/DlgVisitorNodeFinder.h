// DlgVisitorNodeFinder<Node>: a visitor that looks for the first node of one
// kind (only the Exchange kind is used): on meeting one it records the node
// and the dialog of the instance that ran it, marks the instance for
// stopping and posts a stop request (kind 4, priority 2000), which ends the
// walk there. The text of a choice is found this way.
//
// Ownership: as DlgContextVisitor. Threads: main thread.
#pragma once

#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgContextVisitor.h"
#include "handles/Handle.h"

class DlgNodeExchange;

template <class Node>
class DlgVisitorNodeFinder;

template <>
class DlgVisitorNodeFinder<DlgNodeExchange> : public DlgContextVisitor {
 public:
  void VisitContext(Ptr<DlgContext> context) override;  // counts the visit
  void VisitNodeInstance(Ptr<DlgNodeInstance> instance) override;

  DlgNodeExchange* mpFound = nullptr;              // the exchange node met last
  Handle<Dlg> mhFoundDlg;                          // the dialog of the instance that ran it
};

template <class Node>
class DlgVisitorNodeFinderFactory;

template <>
class DlgVisitorNodeFinderFactory<DlgNodeExchange> : public DlgContextVisitorFactory {
 public:
  void CreateVisitor(Ptr<DlgContextVisitor>& out) override;
  static DlgVisitorNodeFinderFactory<DlgNodeExchange> sFactory;
};
