// One run of a node dialog (DlgInstance.h).
#include "dialog/dlg/DlgInstance.h"

// TODO(rt): the derived-context construction and the walk come with the
// run-time context.
DlgInstance::DlgInstance(const Ptr<DlgContext>&, const Handle<Dlg>&, const DlgObjID&) {}

DlgInstance::~DlgInstance() = default;

void DlgInstance::Start() {}  // TODO(rt)

int32_t DlgInstance::Update() { return mState; }  // TODO(rt)

bool DlgInstance::ProcessRequests(const uint32_t*) { return false; }  // TODO(rt)

void DlgInstance::TerminateCurrentNode() { mpCurrentNodeInstance = nullptr; }  // TODO(rt)

void DlgInstance::ClearCurrentNode() { mpCurrentNodeInstance = nullptr; }

Ptr<DlgInstance> DlgInstance::GetInnermostInstance() { return Ptr<DlgInstance>(this); }  // TODO(rt)

void DlgInstance::SetStopAfterNodeCompletes() { mbStopAfterNodeCompletes = true; }  // TODO(rt)

void DlgInstance::StartPendingNode() {}  // TODO(rt)

void DlgInstance::JumpToNode(const DlgObjID&, const Handle<Dlg>&, const DCArray<DlgStructs::DlgObjIDAndDlg>&) {}  // TODO(rt)

void DlgInstance::AdvanceToNextNode() {}  // TODO(rt)

void DlgInstance::FireWaiterCallbacks() {}  // TODO(rt)
