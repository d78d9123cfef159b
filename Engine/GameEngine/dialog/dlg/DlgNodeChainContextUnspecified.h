// DlgNodeChainContextUnspecified: the context of chains of no stated type
// (type 1). It has no rule of its own: it finds the type of the chain in
// question (GetChainType) and hands every question to the context of that
// type, filling criteria there with an empty dialog and the null id. Where
// there is no such context (a chain of type 1, or the dialog not loaded) it
// answers itself: a chain is valid, any node the dialog holds is allowed, a
// node is allowed at any place, and the criteria accept class flags 0xf.
// The one object is Get().
//
// Threads: main thread.
#pragma once

#include <cstdint>

#include "dialog/dlg/DlgNodeChainContext.h"

class DlgNodeChainContextUnspecified final : public DlgNodeChainContext {
 public:
  static constexpr int32_t kTypeID = 1;
  int32_t GetTypeID() override { return kTypeID; }
  bool IsChainValid(const Handle<Dlg>& dlg, const DlgObjID& nodeID) override;
  void FillCriteria(DlgNodeCriteria* criteria, const Handle<Dlg>& dlg, const DlgObjID& id) override;
  void FillCriteriaAt(const Handle<Dlg>& dlg, const DlgObjID& id, DlgNodeCriteria* criteria) override;
  void FillCriteriaAtChild(const Handle<Dlg>& dlg, const DlgObjID& id, DlgNodeCriteria* criteria) override;
  bool IsNodeAllowed(const Handle<Dlg>& dlg, const DlgObjID& nodeID) override;
  bool IsNodeAllowedAt(const Handle<Dlg>& dlg, const DlgObjID& nodeID, const DlgObjID& at) override;
  bool IsNodeAllowedAtChild(const Handle<Dlg>& dlg, const DlgObjID& nodeID, const DlgObjID& at) override;

  // The type of the chain holding the id: 1 when the dialog is not loaded or
  // the chain's first node is not found, else the dialog's chain-context
  // type of that first node (Dlg::GetChainContextType).
  static int32_t GetChainType(const Handle<Dlg>& dlg, const DlgObjID& id);
  // Null for type 1 (this context's own), else the registered context.
  static Ptr<DlgNodeChainContext> GetContextOfType(int32_t typeID);

  static DlgNodeChainContextUnspecified& Get();
};
