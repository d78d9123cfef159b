// The dialog run-time context (DlgContext.h).
#include "dialog/dlg/DlgContext.h"

#include <new>

#include "dialog/dlg/Dlg.h"
#include "dialog/dlg/DlgContextVisitor.h"
#include "dialog/dlg/DlgManager.h"
#include "dialog/dlg/DlgRequestList.h"
#include "gamelogic/SaveLoadManager.h"
#include "handles/PropertySet.h"
#include "meta/IntrinsicTypes.h"

const Symbol DlgContext::kNodeCountRemainingKey("node_count_remaining");
const Symbol DlgContext::kPostExitScriptCallsKey("post_exit_script_calls");
const Symbol DlgContext::kActiveInstanceChoicesKey("dlg active instance choices");
const Symbol DlgContext::kPendingInstanceChoicesKey("dlg pending instance choices");
const Symbol DlgContext::kExecutionCountMapKey("id_execution_count_map");
const Symbol DlgContext::kJumpToNodeIDKey("jump to node id");
const Symbol DlgContext::kJumpToNodeDlgKey("jump to node dlg");
const Symbol DlgContext::kPendingNodesPostJumpKey("pending nodes post jump");
const String DlgContext::kStatePropsName("all_dlg_state.prop");

namespace {

using ExecutionCountMap = Map<DlgObjID, int32_t, DlgObjIDLess>;

// The generator of run ids when a new run names none: the dialog manager's
// (none without a manager: the run keeps id -1).
UID::Generator* ManagerGenerator() {
  DlgManager* manager = DlgManager::Get();
  return manager ? static_cast<UID::Generator*>(manager) : nullptr;
}

// The cache's record of a state set (the set's own record), or the null
// handle for a set outside the cache.
HandleBase CachedRecordOf(PropertySet* set) {
  HandleObjectInfo* record = set ? set->mpSelfRecord : nullptr;
  return record && record->mpObject == set ? HandleBase(record) : HandleBase();
}

void ReleaseSharedProps(DlgContext::SharedProps* holder) {
  if (!holder || holder->mRefCount.fetch_sub(1) != 1) return;
  delete holder->mpProps;
  delete holder;
}

void ReleaseSharedRequests(DlgContext::SharedRequests* holder) {
  if (!holder || holder->mRefCount.fetch_sub(1) != 1) return;
  delete holder->mpList;
  delete holder;
}

}  // namespace

// --- Life ---------------------------------------------------------------------------------------

DlgContext::DlgContext() = default;

DlgContext::DlgContext(const Handle<Dlg>& dlg, int32_t mode, UID::Generator* generator,
                       const Ptr<PropertySet>& stateProps)
    : mpStateProps(stateProps), mMode(mode), mhDlg(dlg) {
  if (!generator) generator = ManagerGenerator();
  if (generator) miUniqueID = generator->GetNextUniqueID(true);
  if (!mpStateProps) {
    const Handle<PropertySet> state = SaveLoadManager::GetRuntimeProperties(kStatePropsName);
    mpStateProps = state.GetHandleObjectPointer();
    if (mpStateProps) mhStateProps = state;
  } else {
    mhStateProps = CachedRecordOf(mpStateProps.get());
  }
  mpSharedProps = new SharedProps;
  mpSharedRequests = new SharedRequests;
}

DlgContext::DlgContext(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) {
  if (parent) *this = *parent;
  if (!(dlg == HandleBase::kNullHandle)) SetDlg(dlg);
}

DlgContext::DlgContext(const DlgContext& other)
    : UID::Owner(other),
      mpStateProps(other.mpStateProps),
      mhStateProps(other.mhStateProps),
      mpSharedProps(other.mpSharedProps),
      mpSharedRequests(other.mpSharedRequests),
      mMode(other.mMode),
      mhDlg(other.mhDlg),
      mbVisited(other.mbVisited),
      mVisitors(other.mVisitors) {
  if (mpSharedProps) mpSharedProps->mRefCount.fetch_add(1);
  if (mpSharedRequests) mpSharedRequests->mRefCount.fetch_add(1);
}

DlgContext& DlgContext::operator=(const DlgContext& other) {
  if (this == &other) {
    mbVisited = false;
    return *this;
  }
  miUniqueID = other.miUniqueID;
  mpStateProps = other.mpStateProps;
  mhStateProps = other.mhStateProps;
  AssignHolders(other);
  mMode = other.mMode;
  mhDlg = other.mhDlg;
  mVisitors.clear();
  for (const Ptr<DlgContextVisitor>& visitor : other.mVisitors) mVisitors.insert(visitor);
  mbVisited = false;
  return *this;
}

DlgContext::~DlgContext() {
  mVisitors.clear();
  mhDlg = HandleBase::kNullHandle;
  ReleaseHolders();
  mpStateProps = nullptr;
  mhStateProps = HandleBase::kNullHandle;
}

Ptr<PropertySet> DlgContext::GetStateProps() const {
  // Through the record: should the set ever leave it (a revert reloads even
  // locked objects), the run reads no state rather than a freed set.
  if (mhStateProps.GetHandleObjectInfo()) return Ptr<PropertySet>(mhStateProps.GetHandleObjectPointer());
  return mpStateProps;
}

void DlgContext::AssignHolders(const DlgContext& other) {
  if (other.mpSharedProps) other.mpSharedProps->mRefCount.fetch_add(1);
  SharedProps* oldProps = mpSharedProps;
  mpSharedProps = other.mpSharedProps;
  ReleaseSharedProps(oldProps);
  if (other.mpSharedRequests) other.mpSharedRequests->mRefCount.fetch_add(1);
  SharedRequests* oldRequests = mpSharedRequests;
  mpSharedRequests = other.mpSharedRequests;
  ReleaseSharedRequests(oldRequests);
}

void DlgContext::ReleaseHolders() {
  SharedRequests* requests = mpSharedRequests;
  mpSharedRequests = nullptr;
  ReleaseSharedRequests(requests);
  SharedProps* props = mpSharedProps;
  mpSharedProps = nullptr;
  ReleaseSharedProps(props);
}

void DlgContext::Accept(Ptr<DlgContextVisitor> visitor) { visitor = nullptr; }

void DlgContext::SetDlg(const Handle<Dlg>& dlg) { mhDlg = dlg; }

// --- Visitors -----------------------------------------------------------------------------------

void DlgContext::ApplyVisitors(Ptr<DlgContext> target) {
  if (!target) return;
  // A copy: an Accept may attach visitors to this context.
  const Set<Ptr<DlgContextVisitor>, PtrAddressLess<DlgContextVisitor>> visitors(mVisitors);
  for (const Ptr<DlgContextVisitor>& visitor : visitors) target->Accept(visitor);
  target = nullptr;
}

void DlgContext::VisitOnce() {
  if (mbVisited) return;
  ApplyVisitors(Ptr<DlgContext>(this));
  mbVisited = true;
}

Ptr<DlgContextVisitor> DlgContext::AddVisitor(DlgContextVisitorFactory* factory) {
  Ptr<DlgContextVisitor> visitor;
  if (!factory) return visitor;
  factory->CreateVisitor(visitor);
  if (visitor) mVisitors.insert(visitor);
  return visitor;
}

// --- Names and sets -----------------------------------------------------------------------------

Symbol DlgContext::GetName() const { return Symbol(String("DlgContext") + String(miUniqueID)); }

PropertySet* DlgContext::GetSharedProps() {
  if (!mpSharedProps) return nullptr;
  if (!mpSharedProps->mpProps) mpSharedProps->mpProps = new PropertySet;
  return mpSharedProps->mpProps;
}

DlgRequestList* DlgContext::GetRequestList() {
  if (!mpSharedRequests) return nullptr;
  if (!mpSharedRequests->mpList) mpSharedRequests->mpList = new (std::nothrow) DlgRequestList;
  return mpSharedRequests->mpList;
}

// --- Node budget --------------------------------------------------------------------------------

void DlgContext::SetNodeCountRemaining(int32_t count) {
  if (PropertySet* props = GetSharedProps()) props->SetKeyValue(kNodeCountRemainingKey, &count, true);
}

int32_t DlgContext::GetNodeCountRemaining() {
  PropertySet* props = GetSharedProps();
  int32_t count = kNoNodeCount;
  if (!props || !props->GetKeyValue(kNodeCountRemainingKey, &count, 1)) return kNoNodeCount;
  return count;
}

int32_t DlgContext::ConsumeNodeCount() {
  const int32_t count = GetNodeCountRemaining();
  if (count == kNoNodeCount) return count;
  SetNodeCountRemaining(count - 1);
  return count - 1;
}

// --- Requests -----------------------------------------------------------------------------------

void DlgContext::PushRequest(int32_t priority) {
  if (DlgRequestList* list = GetRequestList()) list->Insert(eRequestExit, priority);
}

bool DlgContext::IsStopRequested() {
  // Without a holder nothing can have been posted: no stop.
  DlgRequestList* list = mpSharedRequests ? mpSharedRequests->mpList : nullptr;
  return list && list->Front() && list->Front()->mKind == eRequestStop;
}

DlgContext::RequestSnapshot* DlgContext::SaveRequests() {
  auto* snapshot = new RequestSnapshot;
  DlgRequestList* list = mpSharedRequests ? mpSharedRequests->mpList : nullptr;
  if (list) {
    snapshot->mbHasList = true;
    snapshot->mList.Assign(*list);
  }
  return snapshot;
}

void DlgContext::RestoreRequests(RequestSnapshot* snapshot) {
  if (!snapshot) return;
  if (snapshot->mbHasList) {
    if (DlgRequestList* list = GetRequestList()) list->Assign(snapshot->mList);
  } else if (DlgRequestList* list = mpSharedRequests ? mpSharedRequests->mpList : nullptr) {
    list->Clear();
  }
}

void DlgContext::FreeRequestSnapshot(RequestSnapshot* snapshot) {
  if (!snapshot) return;
  snapshot->mList.Clear();
  delete snapshot;
}

// --- Execution counts ---------------------------------------------------------------------------

ExecutionCountMap* DlgContext::GetExecutionCountMap() {
  const Ptr<PropertySet> held = GetStateProps();
  PropertySet* state = held.get();
  if (!state) return nullptr;
  if (ExecutionCountMap* map = state->GetKeyValuePtr<ExecutionCountMap>(kExecutionCountMapKey, true)) return map;
  const ExecutionCountMap empty;
  state->SetKeyValue(kExecutionCountMapKey, &empty, true);
  return state->GetKeyValuePtr<ExecutionCountMap>(kExecutionCountMapKey, true);
}

int32_t DlgContext::GetExecutionCount(const DlgObjID& id) {
  ExecutionCountMap* map = GetExecutionCountMap();
  if (!map) return 0;
  const auto found = map->find(id);
  return found == map->end() ? 0 : found->second;
}

void DlgContext::IncrementExecutionCount(const DlgObjID& id) {
  ExecutionCountMap* map = GetExecutionCountMap();
  if (!map) return;
  ++(*map)[id];
}

bool DlgContext::EraseExecutionCount(const DlgObjID& id) {
  ExecutionCountMap* map = GetExecutionCountMap();
  return map && map->erase(id) != 0;
}

// --- Post-exit script calls ---------------------------------------------------------------------

void DlgContext::AddPostExitScriptCall(const String& call) {
  PropertySet* props = GetSharedProps();
  if (!props) return;
  DCArray<String>* calls = props->GetKeyValuePtr<DCArray<String>>(kPostExitScriptCallsKey, true);
  if (!calls) {
    const DCArray<String> empty;
    props->SetKeyValue(kPostExitScriptCallsKey, &empty, true);
    calls = props->GetKeyValuePtr<DCArray<String>>(kPostExitScriptCallsKey, true);
  }
  if (calls) calls->Add(call);
}

void DlgContext::GetPostExitScriptCalls(DCArray<String>& out) {
  PropertySet* props = GetSharedProps();
  DCArray<String>* calls = props ? props->GetKeyValuePtr<DCArray<String>>(kPostExitScriptCallsKey, true) : nullptr;
  if (calls) out = *calls;
}
