// The Parallel node's running instance (DlgNodeInstanceParallel.h).
#include "dialog/dlg/DlgNodeInstanceParallel.h"

#include "dialog/dlg/DlgContextVisitor.h"
#include "dialog/dlg/DlgDownstreamVisibilityConditions.h"
#include "dialog/dlg/DlgExecutor.h"
#include "dialog/dlg/DlgInstance.h"
#include "dialog/dlg/DlgNodeParallel.h"

// --- ElemInstance -----------------------------------------------------------------------------

DlgNodeInstanceParallel::ElemInstance::ElemInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                                                    const WeakPtr<DlgNode>& node, const DlgObjID& childID)
    : DlgChildInstance(parent, dlg, node, childID), mElemID(childID) {}

DlgNodeInstanceParallel::ElemInstance::~ElemInstance() = default;

// --- DlgNodeInstanceParallel ------------------------------------------------------------------

DlgNodeInstanceParallel::DlgNodeInstanceParallel(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                                                 const WeakPtr<DlgNode>& node)
    : DlgNodeInstance(parent, dlg, node) {}

// The nested runs use the element instances as their parent contexts, so the executors go before
// the elements they depend on.
DlgNodeInstanceParallel::~DlgNodeInstanceParallel() {
  DeleteExecutors();
  mElemInstances.ClearElements();
}

void DlgNodeInstanceParallel::DeleteExecutors() { mExecutors.clear(); }

void DlgNodeInstanceParallel::Accept(Ptr<DlgContextVisitor> visitor) {
  if (visitor) visitor->VisitParallel(Ptr<DlgNodeInstanceParallel>(this));
}

DlgNodeParallel* DlgNodeInstanceParallel::GetParallelNode() const {
  return dynamic_cast<DlgNodeParallel*>(mpNode.Get());
}

// Makes a new instance on each call and does not search mElemInstances, so a caller gets a
// separate object from the one whose chain is playing. Init uses this to build its candidates. The
// id is not checked against the node's children here.
void DlgNodeInstanceParallel::FindChildInstance(Ptr<DlgChildInstance>& out, DlgObjID childID) {
  out = nullptr;
  if (!GetParallelNode()) return;
  Ptr<ElemInstance> elem(new ElemInstance(Ptr<DlgContext>(this), Handle<Dlg>(), mpNode, childID));
  elem->RegisterStateKeys();
  out = elem;
}

void DlgNodeInstanceParallel::Init() {
  DlgNodeInstance::Init();
  mStatus = 1;
  mElemInstances.ClearElements();
  DeleteExecutors();
  DlgNodeParallel* node = GetParallelNode();
  if (!node) return;
  for (const Ptr<DlgChild>& child : node->mPElements.mChildren) {
    if (!child) continue;
    Ptr<DlgChildInstance> made;
    FindChildInstance(made, child->GetID());
    auto* elem = dynamic_cast<ElemInstance*>(made.get());
    // Visibility is tested here and not again in Update, so an element that becomes visible or
    // hidden later does not change what plays. A failed creation gives a null elem and is skipped
    // the same way.
    if (!elem || !elem->EvaluateVisibility(child.get(), Ptr<DlgContext>(elem))) continue;
    mElemInstances.Add(Ptr<ElemInstance>(elem));
    // Added together with the element, because Update pairs mExecutors[i] with mElemInstances[i];
    // adding to one array without the other would break that pairing.
    mExecutors.push_back(std::make_unique<DlgExecutor>());
  }
}

// The first update starts every chain and answers 2, even when a chain ends within its first step.
// The end is looked for from the next update on: two chains that finish at once give 2, then 3,
// and so does a node with no visible elements.
int32_t DlgNodeInstanceParallel::Update() {
  if (!BeginFullFrame()) return mStatus;
  DlgNodeParallel* node = GetParallelNode();
  if (mStatus == 1) {
    if (node && (mMode == eModeRun || mMode == eModeText)) IncrementExecutionCount(node->GetID());
    for (int32_t i = 0; i < mElemInstances.GetSize(); ++i) {
      ElemInstance* elem = mElemInstances[i].get();
      // The child is looked up again by id because it may have gone since Init; the first node is
      // then the null id, and the element keeps its place in the arrays.
      Ptr<DlgChild> child = node ? node->mPElements.FindChild(elem->mElemID) : nullptr;
      const DlgObjID first = child ? child->mLink.GetID() : DlgObjID();
      mExecutors[static_cast<size_t>(i)]->RunDialog(Ptr<DlgContext>(elem), first, true);
    }
    mStatus = 2;
  } else if (mElemInstances.GetSize() == 0) {
    mStatus = 3;
  } else {
    bool anyLeft = false;
    // Every executor is stepped before any is counted. Merging the two loops under the
    // short-circuit of anyLeft would stop stepping the chains after the first one still running.
    for (const std::unique_ptr<DlgExecutor>& executor : mExecutors) executor->Update();
    for (const std::unique_ptr<DlgExecutor>& executor : mExecutors) anyLeft = anyLeft || executor->GetInstanceCount() > 0;
    if (!anyLeft) mStatus = 3;
  }
  return mStatus;
}

// Ends the nested runs before the node itself stops.
void DlgNodeInstanceParallel::Terminate() {
  for (const std::unique_ptr<DlgExecutor>& executor : mExecutors) executor->StopAll();
  Stop();
}

void DlgNodeInstanceParallel::GetOrganizer(Ptr<DlgInstance>& out) {
  out = nullptr;
  if (mElemInstances.GetSize() == 0 || mExecutors.empty()) return;
  // Only the first element's run is reported. Once that chain has ended the answer is null, even
  // while other elements still play.
  const DlgExecutor& first = *mExecutors.front();
  if (first.GetInstanceCount() == 1) out = *first.mInstances.begin();
}

bool DlgNodeInstanceParallel::EvaluateDownstreamVisibility() {
  DlgNodeParallel* node = GetParallelNode();
  if (!node) return false;
  const DlgDownstreamVisibilityConditions& downstream = node->mVisCond.mDownstreamVisCond;
  int32_t budget = downstream.mMaxNumNodeEvals;
  bool found = false;
  for (const Ptr<ElemInstance>& elem : mElemInstances) {
    Ptr<DlgChild> child = node->mPElements.FindChild(elem->mElemID);
    if (!child) continue;
    // Evaluate stands before found so that it runs for each element, even after an earlier one has
    // succeeded. All calls share one budget, so a long search below the first element leaves less
    // for the others and for the node's own link.
    found = downstream.Evaluate(this, &budget, node, child.get()) || found;
  }
  if (found) return true;
  return downstream.Evaluate(this, &budget, node, nullptr);
}
