// The dialog executor (DlgExecutor.h).
#include "dialog/dlg/DlgExecutor.h"

DlgExecutor::~DlgExecutor() = default;  // TODO(rt): RemoveAllInstances

void DlgExecutor::Stop(int32_t, bool, bool) {}  // TODO(rt)
void DlgExecutor::OnInstanceStarted(const Ptr<DlgInstance>&) {}
void DlgExecutor::OnInstanceRemoved(const Ptr<DlgInstance>&) {}
bool DlgExecutor::CanStart(DlgVisibilityConditionsOwnerInstance*, DlgVisibilityConditionsOwner*,
                           const Ptr<DlgContext>&) {
  return true;
}
void DlgExecutor::OnContextNotice(Ptr<DlgContext>, int32_t, int32_t) {}

int32_t DlgExecutor::RunDialog(Ptr<DlgContext>, const DlgObjID&, bool) { return -1; }  // TODO(rt)
int32_t DlgExecutor::RunDialogFromChild(Ptr<DlgContext>, const DlgObjID&, const DlgObjID&, bool) {
  return -1;  // TODO(rt)
}
void DlgExecutor::Update() {}  // TODO(rt)
void DlgExecutor::StopAll() {}  // TODO(rt)
void DlgExecutor::StopAfterNodeCompletes(int32_t) {}  // TODO(rt)
void DlgExecutor::Pause(int32_t) {}  // TODO(rt)
void DlgExecutor::Resume(int32_t) {}  // TODO(rt)
Ptr<DlgInstance> DlgExecutor::FindInstance(int32_t) const { return Ptr<DlgInstance>(); }  // TODO(rt)
void DlgExecutor::RemoveInstance(int32_t) {}  // TODO(rt)
void DlgExecutor::RemoveAllInstances() {}  // TODO(rt)

uint32_t DlgExecutor::GetRequestMask() const {
  uint32_t mask = 0;
  if (mFlags & (eDlgExecutorFlag_Root | eDlgExecutorFlag_Evaluating)) mask |= eDlgRequestMask_Jump;
  if (mFlags & eDlgExecutorFlag_Root) mask |= eDlgRequestMask_Exit;
  if ((mFlags & eDlgExecutorFlag_Evaluating) && !(mFlags & eDlgExecutorFlag_Root)) mask |= eDlgRequestMask_Kind2;
  return mask;
}

void DlgExecutor::Evaluate(Ptr<DlgContext>, const DlgObjID&, const DlgObjID&) {}  // TODO(rt)
void DlgExecutor::EvaluateToNodeFromChild(DlgStructs::DlgObjIDAndDlg&, const Ptr<DlgContext>&, const Handle<Dlg>&,
                                          const DlgNodeCriteria&, const DlgObjID&, const DlgObjID&, bool) {}  // TODO(rt)
void DlgExecutor::EvaluateToNode(DlgStructs::DlgObjIDAndDlg&, const Ptr<DlgContext>&, const Handle<Dlg>&,
                                 const DlgNodeCriteria&, const DlgObjID&, bool) {}  // TODO(rt)
void DlgExecutor::EvaluateToNodeByName(DlgStructs::DlgObjIDAndDlg&, const Ptr<DlgContext>&, const Handle<Dlg>&,
                                       const DlgNodeCriteria&, const Symbol&, bool) {}  // TODO(rt)
void DlgExecutor::CollectNodes(DCArray<DlgStructs::DlgObjIDAndDlg>&, const Ptr<DlgContext>&, const Handle<Dlg>&,
                               const DlgNodeCriteria&, const DlgObjID&, const DlgObjID&, bool) {}  // TODO(rt)
bool DlgExecutor::LeadsToUnplayedNode(const Ptr<DlgContext>&, const Handle<Dlg>&, const DlgNodeCriteria&,
                                      const DlgObjID&, const DlgObjID&, int32_t, bool) {
  return false;  // TODO(rt)
}
bool DlgExecutor::LeadsToUnplayedNode(const Ptr<DlgContext>&, const Handle<Dlg>&, const DlgNodeCriteria&,
                                      const DlgObjID&, const DlgObjID&, int32_t, Set<DlgObjID, DlgObjIDLess>&, bool) {
  return false;  // TODO(rt)
}
void DlgExecutor::FindFirstExchangeFromChild(FoundExchange&, const Ptr<DlgContext>&, const Handle<Dlg>&,
                                             const DlgObjID&, const DlgObjID&) {}  // TODO(rt)
