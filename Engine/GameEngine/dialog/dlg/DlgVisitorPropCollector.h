// DlgVisitorPropCollector: a visitor that gathers the object properties of
// one kind (mPropsKind: 1 user properties, 2 production, 4 extra) of every
// node and child it meets into mCollectedProps, later nodes overwriting
// equal keys of earlier ones; with keys in mKeyFilter, only those keys.
//
// The choices instance and the display-properties script function attach
// one, set mPropsKind and fill mKeyFilter, run the walk and read
// mCollectedProps.
//
// Ownership: as DlgContextVisitor; the two sets are its own. Threads: main
// thread.
#pragma once

#include <cstdint>

#include "dialog/dlg/DlgContextVisitor.h"
#include "dialog/dlg/DlgObjectProps.h"
#include "handles/Handle.h"
#include "handles/PropertySet.h"

class DlgVisitorPropCollector : public DlgContextVisitor {
 public:
  DlgVisitorPropCollector();                       // mhKeyFilter: a handle to mKeyFilter
  ~DlgVisitorPropCollector() override;

  void VisitContext(Ptr<DlgContext> context) override;  // counts the visit
  void VisitNodeInstance(Ptr<DlgNodeInstance> instance) override;
  void VisitChildInstance(Ptr<DlgChildInstance> instance) override;

  PropertySet mCollectedProps;                     // what was gathered
  PropertySet mKeyFilter;                          // the keys to take; empty: every key
  Handle<PropertySet> mhKeyFilter;                 // to mKeyFilter
  int32_t mPropsKind = DlgObjectProps::eUserProps; // which property set of each object

 private:
  void Collect(DlgObjectProps& props);             // the set of mPropsKind, filtered, into mCollectedProps
};

class DlgVisitorPropCollectorFactory : public DlgContextVisitorFactory {
 public:
  void CreateVisitor(Ptr<DlgContextVisitor>& out) override;
  static DlgVisitorPropCollectorFactory sFactory;
};
