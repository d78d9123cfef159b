// DlgNodeChainContext: the rule of one chain-context type of a node dialog's
// chains (1 unspecified, 2 action, 3 data). A context says whether a whole
// chain suits its type, whether one node may stand in a chain of its type,
// and which node criteria describe the node kinds such a chain accepts. The
// type of a node is its mChainContextTypeID; a node kind's class flags say
// where it belongs (1 action chains, 4 data chains, 2 and 8 either, when the
// node's own type equals the chain's).
//
// The three contexts (DlgNodeChainContextUnspecified, ...Action, ...Data)
// are process-wide singletons; the registry maps type ids to them and is
// filled by RegisterContexts when the node-dialog manager starts. It holds
// plain pointers and owns nothing.
//
// Threads: main thread; the registry has no lock.
#pragma once

#include <cstdint>

#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgNodeCriteria.h"
#include "handles/Handle.h"
#include "handles/Ptr.h"
#include "meta/DlgObjID.h"

class DlgNodeChainContext {
 public:
  DlgNodeChainContext() = default;
  DlgNodeChainContext(const DlgNodeChainContext&) = delete;
  DlgNodeChainContext& operator=(const DlgNodeChainContext&) = delete;
  virtual ~DlgNodeChainContext() = default;

  // --- Virtual operations, in slot order ------------------------------------------------------
  virtual int32_t GetTypeID() = 0;                 // 1, 2 or 3
  // Whether every node of the chain holding the node suits this type.
  virtual bool IsChainValid(const Handle<Dlg>& dlg, const DlgObjID& nodeID) = 0;
  // The criteria of the node kinds a chain of this type accepts.
  virtual void FillCriteria(DlgNodeCriteria* criteria, const Handle<Dlg>& dlg, const DlgObjID& id) = 0;
  virtual void FillCriteriaAt(const Handle<Dlg>& dlg, const DlgObjID& id, DlgNodeCriteria* criteria) = 0;
  virtual void FillCriteriaAtChild(const Handle<Dlg>& dlg, const DlgObjID& id, DlgNodeCriteria* criteria) = 0;
  // Whether the node may stand in a chain of this type.
  virtual bool IsNodeAllowed(const Handle<Dlg>& dlg, const DlgObjID& nodeID) = 0;
  virtual bool IsNodeAllowedAt(const Handle<Dlg>& dlg, const DlgObjID& nodeID, const DlgObjID& at) = 0;
  virtual bool IsNodeAllowedAtChild(const Handle<Dlg>& dlg, const DlgObjID& nodeID, const DlgObjID& at) = 0;

  // --- The registry ---------------------------------------------------------------------------
  // Empties the registry, then enters 1 unspecified, 2 action, 3 data.
  static void RegisterContexts();
  // The context registered under the type id, or null.
  static Ptr<DlgNodeChainContext> GetRegisteredContext(int32_t typeID);

  // The first node of the chain holding the node: from the node back along
  // mPrev to the node whose mFlags hold 4. False (out null) when the dialog
  // is not loaded, a node on the way is missing, or the links loop (more
  // steps than the dialog has nodes).
  static bool FindChainHead(const Handle<Dlg>& dlg, const DlgObjID& nodeID, Ptr<DlgNode>& out);

 protected:
  // The criteria of a context: class criteria cleared, then the class flags,
  // test type 1, both thresholds 1 and default result 2.
  static void FillClassCriteria(DlgNodeCriteria* criteria, uint32_t classFlags);
};

inline void PtrRefCountHook(DlgNodeChainContext*, int) {}  // the contexts are singletons
