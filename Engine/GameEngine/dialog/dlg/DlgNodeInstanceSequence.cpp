// The Sequence node's running instance (DlgNodeInstanceSequence.h).
#include "dialog/dlg/DlgNodeInstanceSequence.h"

#include <vector>

#include "core/Random.h"
#include "dialog/dlg/DlgContextVisitor.h"
#include "dialog/dlg/DlgInstance.h"
#include "dialog/dlg/DlgNodeSequence.h"
#include "dialog/dlg/DlgStatePropKeyOwner.h"
#include "handles/PropertySet.h"

namespace {

// Plays in a row that an element's repeat value allows: -1 for no limit.
int32_t SequenceUsesForRepeat(int32_t repeat) {
  using Element = DlgNodeSequence::Element;
  // The limited counts are the enumerator's value less one, so they depend on the numbering of
  // eOne to eSix; renumbering those values would change how often elements play.
  if (repeat == Element::eIndefinitely) return -1;
  if (repeat >= Element::eOne && repeat <= Element::eSix) return repeat - 1;
  return 1;  // not a valid repeat value: one play
}

}  // namespace

// --- ElemInstance -----------------------------------------------------------------------------

DlgNodeInstanceSequence::ElemInstance::ElemInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                                                    const WeakPtr<DlgNode>& node, const DlgObjID& childID)
    : DlgChildInstance(parent, dlg, node, childID), mElemID(childID) {
  // The repeat value is read from the node's child by id; when the node or child is gone, the
  // count falls back to one play. LoadState depends on this fallback, since it builds instances
  // for saved ids that may no longer exist.
  DlgNode* owner = node.Get();
  Symbol setName;
  Ptr<DlgChildSet> set = owner ? owner->FindChildSetOfChild(childID, setName) : nullptr;
  auto* element = set ? dynamic_cast<DlgNodeSequence::Element*>(set->FindChild(childID).get()) : nullptr;
  miCurNumUsesRemaining = element ? SequenceUsesForRepeat(element->mRepeat) : 1;
}

DlgNodeInstanceSequence::ElemInstance::~ElemInstance() = default;

// --- DlgNodeInstanceSequence ------------------------------------------------------------------

DlgNodeInstanceSequence::DlgNodeInstanceSequence(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                                                 const WeakPtr<DlgNode>& node)
    : DlgNodeInstance(parent, dlg, node) {}

DlgNodeInstanceSequence::~DlgNodeInstanceSequence() = default;

void DlgNodeInstanceSequence::Accept(Ptr<DlgContextVisitor> visitor) {
  if (visitor) visitor->VisitSequence(Ptr<DlgNodeInstanceSequence>(this));
}

DlgNodeSequence* DlgNodeInstanceSequence::GetSequenceNode() const {
  return dynamic_cast<DlgNodeSequence*>(mpNode.Get());
}

// Null means the cursor is outside the order, which AdvanceToNextPlayable takes as the sign to
// build a new one. The instance belongs to mElemInstances, so fetch it again after anything that
// may call BuildElementOrder instead of keeping the pointer.
DlgNodeInstanceSequence::ElemInstance* DlgNodeInstanceSequence::GetCurrentElement() const {
  if (mCurElemIndex < 0 || mCurElemIndex >= mElemInstances.GetSize()) return nullptr;
  return mElemInstances[mCurElemIndex].get();
}

// Builds a new instance whose play count comes from the element's repeat value, not from the
// progress held in mElemInstances.
void DlgNodeInstanceSequence::FindChildInstance(Ptr<DlgChildInstance>& out, DlgObjID childID) {
  out = MakeElemInstance(childID);
}

Ptr<DlgNodeInstanceSequence::ElemInstance> DlgNodeInstanceSequence::MakeElemInstance(const DlgObjID& elemID) {
  if (!GetSequenceNode()) return nullptr;
  Ptr<ElemInstance> elem(new ElemInstance(Ptr<DlgContext>(this), Handle<Dlg>(), mpNode, elemID));
  elem->RegisterStateKeys();
  return elem;
}

// An element plays when its child still exists, it is visible now and it has uses left, where -1
// stands for unlimited. Visibility is tested on every call, so the answer can change between
// updates without the cursor moving.
bool DlgNodeInstanceSequence::IsPlayable(ElemInstance* elem) {
  DlgNodeSequence* node = GetSequenceNode();
  if (!elem || !node) return false;
  Ptr<DlgChild> child = node->mElements.FindChild(elem->mElemID);
  if (!child) return false;
  if (!elem->EvaluateVisibility(child.get(), Ptr<DlgContext>(elem))) return false;
  return elem->miCurNumUsesRemaining > 0 || elem->miCurNumUsesRemaining == -1;
}

// Sorts the elements into three groups and joins them as first, middle, last; a shuffle touches
// the middle group alone. All instances are made anew, so their play counts start over and the old
// ones are released.
void DlgNodeInstanceSequence::BuildElementOrder() {
  mElemInstances.ClearElements();
  DlgNodeSequence* node = GetSequenceNode();
  if (node) {
    std::vector<Ptr<ElemInstance>> first, middle, last;
    for (const Ptr<DlgChild>& child : node->mElements.mChildren) {
      auto* element = dynamic_cast<DlgNodeSequence::Element*>(child.get());
      if (!element) continue;
      Ptr<ElemInstance> elem = MakeElemInstance(element->GetID());
      if (!elem) continue;
      if (element->mPlayPosition == DlgNodeSequence::Element::eFirst) first.push_back(elem);
      else if (element->mPlayPosition == DlgNodeSequence::Element::eLast) last.push_back(elem);
      else middle.push_back(elem);
    }
    for (const Ptr<ElemInstance>& elem : first) mElemInstances.Add(elem);
    if (node->mPlaybackMode == DlgNodeSequence::eSequential) {
      for (const Ptr<ElemInstance>& elem : middle) mElemInstances.Add(elem);
    } else if (node->mPlaybackMode == DlgNodeSequence::eShuffle && !middle.empty()) {
      // Never open a shuffle with the element that closed the previous one.
      const bool avoidFinal = middle.size() >= 2 && !mFinalShuffleElemID.IsNull();
      bool firstPick = true;
      while (!middle.empty()) {
        const size_t pick = Random::Global().Next() % middle.size();
        // Only the first pick is rejected, and only when the group has at least two elements, so
        // another one can be drawn. If B closed the last shuffle of A, B and C, the loop draws
        // until it gets A or C; B may then come second or third.
        if (firstPick && avoidFinal && middle[pick]->mElemID == mFinalShuffleElemID) continue;
        firstPick = false;
        mElemInstances.Add(middle[pick]);
        middle.erase(middle.begin() + static_cast<std::ptrdiff_t>(pick));
      }
      // Read before the last group is added, so this is the closing element of the shuffled part
      // and not of the whole order.
      mFinalShuffleElemID = mElemInstances[mElemInstances.GetSize() - 1]->mElemID;
    }
    for (const Ptr<ElemInstance>& elem : last) mElemInstances.Add(elem);
    // Replaces the final element's own repeat value, so the cursor stays on it while it is
    // visible. It applies to whichever element ends up last, be it from the first, middle or last
    // group.
    if (node->mLifetimeMode == DlgNodeSequence::eSingleSequenceRepeatFinal && mElemInstances.GetSize() > 0)
      mElemInstances[mElemInstances.GetSize() - 1]->miCurNumUsesRemaining = -1;
  }
  mCurElemIndex = 0;
}

// The order is built first because SaveState writes the element list. mCompleteCycles is left
// alone; AdvanceToNextPlayable adds to it before calling this.
void DlgNodeInstanceSequence::NewCycle() {
  BuildElementOrder();
  mElemUsesInCycle = 0;
  SaveState();
}

// Spends one use of the element under the cursor without moving the cursor. A count of 2 becomes 1
// and the element still plays; a count of 1 becomes 0 and, with notify, the element is marked died
// off. Unlimited elements stay at -1 and are never marked, but their plays still count towards
// mElemUsesInCycle.
void DlgNodeInstanceSequence::UseCurrentElement(bool notify) {
  ElemInstance* elem = GetCurrentElement();
  DlgNodeSequence* node = GetSequenceNode();
  if (!elem || !node) return;
  Ptr<DlgChild> child = node->mElements.FindChild(elem->mElemID);
  if (!child) return;
  const int32_t uses = elem->miCurNumUsesRemaining;
  bool used = false;
  bool stillPlays = false;
  if (uses > 0) {
    elem->miCurNumUsesRemaining = uses - 1;
    used = true;
    stillPlays = uses >= 2;
  } else if (uses == -1) {
    used = true;
    stillPlays = true;
  }
  if (!used) return;
  if (!stillPlays && notify) elem->MarkDiedOff(child.get(), Ptr<DlgContext>(elem));
  ++mElemUsesInCycle;
}

// Moves the cursor to the next playable element, starting a new cycle at the end of the order
// unless the node plays a single sequence. With A, B and C at one use each, using C moves the
// cursor from 2 to 3, which is the end: the cycle is counted, a new order is built and its first
// playable element is chosen.
bool DlgNodeInstanceSequence::AdvanceToNextPlayable() {
  DlgNodeSequence* node = GetSequenceNode();
  if (!node || node->mElements.GetNumChildren() == 0) return false;
  if (!GetCurrentElement()) {
    NewCycle();
    if (!GetCurrentElement()) return false;
    // A newly built order may start with a playable element, which must be taken before the step
    // below moves past it.
    if (IsPlayable(GetCurrentElement())) return true;
  }
  ++mCurElemIndex;
  // Two arrivals at the end are enough: the first covers the rest of the current order, the second
  // a whole new one. Without the limit, a node whose elements are all hidden would loop forever.
  for (int32_t arrivals = 0; arrivals < 2;) {
    while (mCurElemIndex >= 0 && mCurElemIndex < mElemInstances.GetSize()) {
      if (IsPlayable(mElemInstances[mCurElemIndex].get())) return true;
      ++mCurElemIndex;
    }
    ++arrivals;
    // A pass in which nothing was used does not count as a cycle. NewCycle has cleared
    // mElemUsesInCycle before the second arrival, so a fruitless search adds at most one cycle.
    if (mElemUsesInCycle > 0) ++mCompleteCycles;
    if (node->mLifetimeMode == DlgNodeSequence::eSingleSequence) {
      mbFinished = true;
      mCurElemIndex = 0;
      return false;
    }
    NewCycle();
  }
  return false;
}

// Finds the element to play, reports its link, and in run and text modes also spends a use and
// moves on. An evaluation spends nothing, but it is not read-only: when the current element is not
// playable it moves the cursor and saves the new position.
void DlgNodeInstanceSequence::GetNextNodeID(DlgObjID& outNode, int32_t mode, DlgObjID& outChildID, bool visit,
                                            bool notify, Handle<Dlg>* outDlg) {
  outNode = DlgObjID();
  outChildID = DlgObjID();
  const bool commit = mode == eModeRun || mode == eModeText;
  if (mbFinished) return;
  if (outDlg) *outDlg = mhDlg;
  bool playable = IsPlayable(GetCurrentElement());
  if (!playable) {
    playable = AdvanceToNextPlayable();
    SaveState();
  }
  DlgNodeSequence* node = GetSequenceNode();
  if (playable && node) {
    ElemInstance* elem = GetCurrentElement();
    if (Ptr<DlgChild> child = node->mElements.FindChild(elem->mElemID)) {
      // The outputs are filled from the current element before the commit step below, which may
      // move the cursor to another one.
      if (visit) ApplyVisitors(Ptr<DlgContext>(elem));
      outNode = child->mLink.GetID();
      outChildID = elem->mElemID;
    }
  }
  if (commit) {
    if (playable) {
      UseCurrentElement(notify);
      // The cursor stays while the element has uses left, which is what makes its repeats play in
      // a row: a count of 2 gives the same element twice and then moves on. In a single sequence
      // this step can set mbFinished as the last chain is about to start, not when it ends.
      if (!IsPlayable(GetCurrentElement())) AdvanceToNextPlayable();
    }
    SaveState();
  }
}

void DlgNodeInstanceSequence::Init() {
  DlgNodeInstance::Init();
  mStatus = 1;
  mCurElemIndex = 0;
  mbFinished = false;
  mCompleteCycles = 0;
  mElemUsesInCycle = 0;
  mFinalShuffleElemID = DlgObjID();
  RegisterStateKeys();
  // Saved progress replaces the defaults set above, so a sequence reached again goes on where it
  // left off instead of starting over.
  if (HasSavedState()) {
    LoadState();
  } else {
    BuildElementOrder();
    mElemUsesInCycle = 0;
    SaveState();
  }
  DlgObjID nodeID, elemID;
  // Called for its side effect: it moves the cursor off an element that cannot play now. The ids
  // it returns are not used, and evaluate mode keeps it from spending a use.
  GetNextNodeID(nodeID, eModeEvaluate, elemID, false, false, nullptr);
  SaveState();
}

int32_t DlgNodeInstanceSequence::Update() {
  if (!BeginFullFrame()) return mStatus;
  return DlgNodeInstanceOrganizer::Update(Ptr<DlgNodeInstance>(this));
}

void DlgNodeInstanceSequence::GetActiveInstance(Ptr<DlgNodeInstance>& out) {
  out = nullptr;
  Ptr<DlgInstance> nested;
  GetOrganizer(nested);
  // Follows the nested run downwards, so the answer comes from the node playing inside the
  // element's chain; it is null when there is no such run.
  if (nested && nested->mpCurrentNodeInstance) nested->mpCurrentNodeInstance->GetActiveInstance(out);
}

void DlgNodeInstanceSequence::GetOrganizer(Ptr<DlgInstance>& out) {
  out = nullptr;
  if (mExecutor.GetInstanceCount() == 1) out = *mExecutor.mInstances.begin();
}

// The nested chain is stopped first, then the node that owns it.
void DlgNodeInstanceSequence::Terminate() {
  mExecutor.StopAll();
  Stop();
}

// Answers whether an element is ready to play and links to a node, which it learns from an
// evaluation; the state of mExecutor is not looked at.
bool DlgNodeInstanceSequence::HasRunningChild(DlgObjID& outChildID) {
  DlgObjID nodeID;
  GetNextNodeID(nodeID, eModeEvaluate, outChildID, false, false, nullptr);
  return !nodeID.IsNull();
}

// A finished single sequence stays hidden whatever its conditions say. Since mbFinished is saved
// with the state, this also holds for later instances that load it.
bool DlgNodeInstanceSequence::EvaluateVisibility(DlgStatePropKeyOwner* keys, Ptr<DlgContext> context) {
  return DlgNodeInstance::EvaluateVisibility(keys, context) && !mbFinished;
}

void DlgNodeInstanceSequence::RegisterStateKeys() {
  DlgNodeSequence* node = GetSequenceNode();
  if (!node) return;
  // These keys are registered under the node's own id; each element instance registers its keys
  // separately through its own RegisterStateKeys.
  const Symbol& id = node->GetID().mID;
  node->RegisterStatePropKey(id, DlgStatePropKeyOwner::eCompleteCycles, DlgStatePropKeyOwner::kCompleteCyclesName);
  node->RegisterStatePropKey(id, DlgStatePropKeyOwner::eCurElemIndex, DlgStatePropKeyOwner::kCurElemIndexName);
  node->RegisterStatePropKey(id, DlgStatePropKeyOwner::eFinished, DlgStatePropKeyOwner::kFinishedName);
  node->RegisterStatePropKey(id, DlgStatePropKeyOwner::eFinalShuffle, DlgStatePropKeyOwner::kFinalShuffleName);
  node->RegisterStatePropKey(id, DlgStatePropKeyOwner::eElemData, DlgStatePropKeyOwner::kElemDataName);
  node->RegisterStatePropKey(id, DlgStatePropKeyOwner::eElemUsesInCycle,
                             DlgStatePropKeyOwner::kElemUsesInCycleName);
}

bool DlgNodeInstanceSequence::HasSavedState() {
  DlgNodeSequence* node = GetSequenceNode();
  Ptr<PropertySet> state = GetStateProps();
  if (!node || !state) return false;
  // One key is enough as the test, because SaveState writes all six values together.
  return state->ExistKey(node->GetStatePropKey(DlgStatePropKeyOwner::eCompleteCycles), true);
}

void DlgNodeInstanceSequence::SaveState() {
  DlgNodeSequence* node = GetSequenceNode();
  Ptr<PropertySet> state = GetStateProps();
  if (!node || !state) return;
  state->SetKeyValue(node->GetStatePropKey(DlgStatePropKeyOwner::eCompleteCycles), &mCompleteCycles, true);
  state->SetKeyValue(node->GetStatePropKey(DlgStatePropKeyOwner::eCurElemIndex), &mCurElemIndex, true);
  state->SetKeyValue(node->GetStatePropKey(DlgStatePropKeyOwner::eFinished), &mbFinished, true);
  state->SetKeyValue(node->GetStatePropKey(DlgStatePropKeyOwner::eFinalShuffle), &mFinalShuffleElemID, true);
  state->SetKeyValue(node->GetStatePropKey(DlgStatePropKeyOwner::eElemUsesInCycle), &mElemUsesInCycle, true);
  DCArray<ElemInstanceData> data;
  // Entries are written in play order, so a shuffled order and the uses left in it come back
  // unchanged; mCurElemIndex is an index into this same list.
  for (const Ptr<ElemInstance>& elem : mElemInstances) data.Add(ElemInstanceData{elem->mElemID, elem->miCurNumUsesRemaining});
  state->SetKeyValue(node->GetStatePropKey(DlgStatePropKeyOwner::eElemData), &data, true);
}

// Detects a node that changed since the state was saved: a different number of elements, an id
// that is gone, or an unlimited count the element no longer has. The last test spares the final
// element of a repeat-final sequence, whose -1 was set by BuildElementOrder. Changed play
// positions or limited repeat counts are not noticed, so the saved order is kept for those.
bool DlgNodeInstanceSequence::IsSavedOrderStale() {
  DlgNodeSequence* node = GetSequenceNode();
  if (!node) return true;
  const int32_t count = mElemInstances.GetSize();
  if (count != node->mElements.GetNumChildren()) return true;
  const bool repeatFinal = node->mLifetimeMode == DlgNodeSequence::eSingleSequenceRepeatFinal;
  for (int32_t i = 0; i < count; ++i) {
    const ElemInstance& elem = *mElemInstances[i];
    auto* element = dynamic_cast<DlgNodeSequence::Element*>(node->mElements.FindChild(elem.mElemID).get());
    if (!element) return true;
    const bool finalKeepsPlaying = repeatFinal && i == count - 1;
    if (elem.miCurNumUsesRemaining == -1 && element->mRepeat != DlgNodeSequence::Element::eIndefinitely &&
        !finalKeepsPlaying)
      return true;
  }
  return false;
}

// Reads the plain values first, then rebuilds the element instances in their saved order.
void DlgNodeInstanceSequence::LoadState() {
  DlgNodeSequence* node = GetSequenceNode();
  Ptr<PropertySet> state = GetStateProps();
  if (node && state) {
    state->GetKeyValue(node->GetStatePropKey(DlgStatePropKeyOwner::eCompleteCycles), &mCompleteCycles, 1);
    state->GetKeyValue(node->GetStatePropKey(DlgStatePropKeyOwner::eCurElemIndex), &mCurElemIndex, 1);
    state->GetKeyValue(node->GetStatePropKey(DlgStatePropKeyOwner::eFinished), &mbFinished, 1);
    state->GetKeyValue(node->GetStatePropKey(DlgStatePropKeyOwner::eFinalShuffle), &mFinalShuffleElemID, 1);
    state->GetKeyValue(node->GetStatePropKey(DlgStatePropKeyOwner::eElemUsesInCycle), &mElemUsesInCycle, 1);
    mElemInstances.ClearElements();
    DCArray<ElemInstanceData> data;
    state->GetKeyValue(node->GetStatePropKey(DlgStatePropKeyOwner::eElemData), &data, 1);
    for (const ElemInstanceData& saved : data) {
      // An element that is gone keeps its saved entry here, so that the
      // staleness test below sees it and rebuilds the order.
      Ptr<ElemInstance> elem(new ElemInstance(Ptr<DlgContext>(this), Handle<Dlg>(), mpNode, saved.mElemID));
      elem->RegisterStateKeys();
      // Overwrites the count the constructor took from the repeat value, so uses already spent
      // stay spent.
      elem->miCurNumUsesRemaining = saved.miCurNumUsesRemaining;
      mElemInstances.Add(elem);
    }
    if (IsSavedOrderStale()) {
      // The rebuild puts the cursor back to 0 and renews all play counts, but the loaded
      // mCompleteCycles and mbFinished remain, so a finished sequence stays finished.
      BuildElementOrder();
      mElemUsesInCycle = 0;
    }
  }
  // Writes the result back, so that a rebuilt order replaces the stale one in the saved state.
  SaveState();
}
