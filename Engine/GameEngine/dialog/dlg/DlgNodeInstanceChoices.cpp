// The Choices node's running instance and the offered choices of a run
// (DlgNodeInstanceChoices.h).
#include "dialog/dlg/DlgNodeInstanceChoices.h"

#include <vector>

#include "containers/Set.h"
#include "dialog/dlg/DlgChoice.h"
#include "dialog/dlg/DlgChoiceInstance.h"
#include "dialog/dlg/DlgChoicePresentation.h"
#include "dialog/dlg/DlgChoicesChildPost.h"
#include "dialog/dlg/DlgChoicesChildPre.h"
#include "dialog/dlg/DlgContextVisitor.h"
#include "dialog/dlg/DlgManager.h"
#include "dialog/dlg/DlgNodeChoices.h"
#include "dialog/dlg/DlgNodeCriteria.h"
#include "dialog/dlg/DlgNodeJump.h"
#include "dialog/dlg/DlgRequestList.h"
#include "dialog/dlg/DlgStructs.h"
#include "dialog/dlg/DlgVisitorPropCollector.h"
#include "handles/PropertySet.h"

namespace {

// The user properties of the nodes and children that a look-ahead meets.
constexpr int32_t kChoiceUserPropsKind = 1;

// What a choice's chain must reach for the choice to be offered: a node of
// a kind with class flag 1.
DlgNodeCriteria ChoiceReachCriteria() {
  DlgNodeCriteria criteria;
  criteria.mTestType.mVal = DlgNodeCriteria::EnumTestT::eRequired;
  criteria.mFlagsThreshold.mVal = DlgNodeCriteria::EnumThresholdT::eAny;
  criteria.mCriteriaThreshold.mVal = DlgNodeCriteria::EnumThresholdT::eAny;
  // Failing by default means that only a node with class flag 1 counts as a destination. A choice
  // linked straight to an Idle node, whose flags are 0x1, meets this.
  criteria.mDefaultResult.mVal = DlgNodeCriteria::EnumDefaultResultT::eDefaultToNotPass;
  criteria.mClassFlags.mFlags = 1;
  return criteria;
}

// Where the display-property walk stops: a Jump node without choice
// transparency.
DlgNodeCriteria ChoiceJumpCriteria() {
  DlgNodeCriteria criteria;
  criteria.mTestType.mVal = DlgNodeCriteria::EnumTestT::eRequired;
  criteria.mFlagsThreshold.mVal = DlgNodeCriteria::EnumThresholdT::eAny;
  criteria.mCriteriaThreshold.mVal = DlgNodeCriteria::EnumThresholdT::eAny;
  criteria.mDefaultResult.mVal = DlgNodeCriteria::EnumDefaultResultT::eDefaultToNotPassUnlessTransparent;
  criteria.AddClassID(DlgNodeJump::kClassID);
  return criteria;
}

using ChoiceArray = DlgNodeInstanceChoices::ChoiceArray;

// The node id's symbol is the key. The result points at the value inside the set, so adding
// through it changes the offer itself; look it up again after anything that may alter the set.
ChoiceArray* FindChoiceArray(PropertySet& set, const DlgObjID& nodeID) {
  return set.GetKeyValuePtr<ChoiceArray>(nodeID.mID, false);
}

// The keys of a choice set, ascending.
std::vector<Symbol> ChoiceSetKeys(PropertySet& set) {
  // The keys are copied out so that callers can remove entries, or run scripts that do, while they
  // loop.
  Set<Symbol> keys;
  set.GetKeys(keys, false);
  return std::vector<Symbol>(keys.begin(), keys.end());
}

void CallChoicesCallbacks(Callbacks& callbacks, int32_t runID) { callbacks.CallInt32(&runID); }

}  // namespace

DlgNodeInstanceChoices::DlgNodeInstanceChoices(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg,
                                               const WeakPtr<DlgNode>& node)
    : DlgNodeInstance(parent, dlg, node) {}

DlgNodeInstanceChoices::~DlgNodeInstanceChoices() = default;

void DlgNodeInstanceChoices::Accept(Ptr<DlgContextVisitor> visitor) {
  if (visitor) visitor->VisitChoices(Ptr<DlgNodeInstanceChoices>(this));
}

DlgNodeChoices* DlgNodeInstanceChoices::GetChoicesNode() const {
  // Null both when the node is gone and when it is of another kind, so callers need only one test.
  return dynamic_cast<DlgNodeChoices*>(mpNode.Get());
}

// In the run mode the one ready step does it all: clear the node's old offers, find the visible
// choices, then offer those that lead somewhere. The instance is done even if nothing was offered;
// the offers outlive the step in the run's shared properties, where ProcessChoices finds them.
int32_t DlgNodeInstanceChoices::Update() {
  if (!BeginFullFrame() || TakeLookAheadStep()) return mStatus;
  if (mStatus == eStatusReady) {
    // GetChoiceArray returns an existing array for the same node id, so without this a second pass
    // would append to the old offers and a choice could be listed twice.
    if (DlgNodeChoices* node = GetChoicesNode()) {
      // Withdraw what an earlier pass of this node left on offer.
      ReleaseNodeChoices(Ptr<DlgContext>(this), node->GetID(), DlgContext::kActiveInstanceChoicesKey);
      ReleaseNodeChoices(Ptr<DlgContext>(this), node->GetID(), DlgContext::kPendingInstanceChoicesKey);
    }
    DCArray<DlgObjID> visible;
    CollectVisibleChoices(visible);
    OfferChoices(visible);
    mStatus = eStatusDone;
  }
  return mStatus;
}

void DlgNodeInstanceChoices::FindChildInstance(Ptr<DlgChildInstance>& out, DlgObjID childID) {
  out = nullptr;
  DlgNodeChoices* node = GetChoicesNode();
  if (!node) return;
  // Searched in this order, and the first set that knows the id wins.
  DlgChildSet* sets[] = {&node->mChoices, &node->mPreChoice, &node->mPostChoice};
  for (DlgChildSet* set : sets) {
    Ptr<DlgChild> child = set->FindChild(childID);
    if (!child) continue;
    // The empty dialog handle makes the child work on this instance's dialog.
    child->CreateInstance(out, Ptr<DlgContext>(this), Handle<Dlg>(), mpNode, childID);
    // The choice kind leaves its key to us; the other kinds registered theirs.
    if (out && set == &node->mChoices) out->RegisterStateKeys();
    return;
  }
}

void DlgNodeInstanceChoices::CollectVisibleChoices(DCArray<DlgObjID>& out) {
  out.ClearElements();
  DlgNodeChoices* node = GetChoicesNode();
  if (!node) return;
  for (const Ptr<DlgChild>& child : node->mChoices.mChildren) {
    auto* choice = dynamic_cast<DlgChoice*>(child.get());
    if (!choice) continue;
    Ptr<DlgChildInstance> instance;
    FindChildInstance(instance, choice->GetID());
    // Each choice is judged in the context of its own short-lived instance, not in that of this
    // node. Only the id is kept; OfferChoices makes a new instance for the offer.
    if (instance && instance->EvaluateVisibility(choice, Ptr<DlgContext>(instance.get()))) out.Add(choice->GetID());
  }
}

// Two look-aheads run for each id: one asks whether the choice leads anywhere, the other gathers
// what to show for it. Both work on copies of this context, so their mode and visitors do not
// touch the running instance.
void DlgNodeInstanceChoices::OfferChoices(const DCArray<DlgObjID>& ids) {
  DlgNodeChoices* node = GetChoicesNode();
  if (!node) return;
  int32_t withInput = 0;
  for (const DlgObjID& id : ids) {
    auto* choice = dynamic_cast<DlgChoice*>(node->mChoices.FindChild(id).get());
    if (!choice) continue;
    const DlgNodeCriteria reach = ChoiceReachCriteria();
    const DlgNodeCriteria jump = ChoiceJumpCriteria();

    // Does the choice lead anywhere?
    Ptr<DlgContext> reachContext(new DlgContext(static_cast<const DlgContext&>(*this)));
    // Any mode but the run mode (1) makes TakeLookAheadStep answer early, so nodes that use it do
    // not carry out their real work during the walk.
    reachContext->mMode = 2;
    DlgStructs::DlgObjIDAndDlg reached;
    mExecutor.EvaluateToNode(reached, reachContext, Handle<Dlg>(), reach, choice->mLink.GetID(), false);

    // Its display properties, gathered up to the next opaque Jump.
    Ptr<DlgContext> propsContext(new DlgContext(static_cast<const DlgContext&>(*this)));
    propsContext->mMode = 2;
    // This reference is held until the offer is made, because the collected properties are read
    // from the visitor after the walk.
    Ptr<DlgContextVisitor> visitor = propsContext->AddVisitor(&DlgVisitorPropCollectorFactory::sFactory);
    auto* collector = dynamic_cast<DlgVisitorPropCollector*>(visitor.get());
    if (collector) {
      collector->mPropsKind = kChoiceUserPropsKind;
      if (PropertySet* presentation = GetChoicePresentationModule().Get())
        collector->mKeyFilter.ImportKeyValues(*presentation, false, false, Handle<PropertySet>(), false);
    }
    DlgStructs::DlgObjIDAndDlg unused;
    // Where the walk ends does not matter; what counts is what the collector picked up on the way.
    // It starts at the choice itself, while the walk above starts at the node the choice links to.
    mExecutor.EvaluateToNodeFromChild(unused, propsContext, Handle<Dlg>(), jump, node->GetID(), id, false);

    if (reached.mID.IsNull()) continue;  // leads nowhere: not offered
    Ptr<DlgChoiceInstance> offered(new DlgChoiceInstance(Ptr<DlgContext>(this), Handle<Dlg>(), mpNode, id, choice));
    offered->mpChoicesInstance = this;
    offered->mChoicesNodeID = node->GetID();
    offered->mChoiceID = id;
    offered->SetDisplayProps(collector ? Ptr<PropertySet>(&collector->mCollectedProps) : Ptr<PropertySet>());
    // The set and the node's array are made on demand, so a node whose choices all lead nowhere
    // adds no array.
    if (PropertySet* set = GetChoiceSet(Ptr<DlgContext>(this), DlgContext::kActiveInstanceChoicesKey))
      GetChoiceArray(*set, node->GetID())->Add(offered);
    int32_t inputID = -1;
    // Choices without an input condition are offered as well but do not count here. With three
    // offers of which one has an input condition, the callbacks are called once, with the run's
    // id; with none, they are not called.
    if (offered->GetInputConditionID(&inputID)) ++withInput;
  }
  if (withInput > 0) CallChoicesCallbacks(DlgManager::sChoicesAvailableCallbacks, miUniqueID);
}

// --- The offered choices of a run -------------------------------------------------------------

PropertySet* DlgNodeInstanceChoices::GetChoiceSet(const Ptr<DlgContext>& context, const Symbol& key) {
  PropertySet* shared = context ? context->GetSharedProps() : nullptr;
  if (!shared) return nullptr;
  if (PropertySet* set = shared->GetEmbeddedPropertySet(key, false)) return set;
  PropertySet empty;
  shared->SetKeyValue<PropertySet>(key, &empty, true);
  // Looked up again because callers need the set stored in the shared properties, not the local
  // one used to fill it.
  return shared->GetEmbeddedPropertySet(key, false);
}

DlgNodeInstanceChoices::ChoiceArray* DlgNodeInstanceChoices::GetChoiceArray(PropertySet& set,
                                                                              const DlgObjID& nodeID) {
  if (ChoiceArray* found = FindChoiceArray(set, nodeID)) return found;
  ChoiceArray empty;
  set.SetKeyValue<ChoiceArray>(nodeID.mID, &empty, true);
  return FindChoiceArray(set, nodeID);
}

void DlgNodeInstanceChoices::ReleaseChoiceArray(PropertySet& set, const DlgObjID& nodeID) {
  ChoiceArray* choices = FindChoiceArray(set, nodeID);
  if (!choices) return;
  // Taken out of the set first: releasing a choice may release its Choices
  // instance, and with it more of the run's objects.
  ChoiceArray released(*choices);
  choices->ClearElements();
  // The key goes while the copy still holds the choices. They are let go when the method returns,
  // so anything their destruction sets off finds the node's entry already gone.
  set.RemoveKey(nodeID.mID);
}

void DlgNodeInstanceChoices::ReleaseNodeChoices(const Ptr<DlgContext>& context, const DlgObjID& nodeID,
                                                const Symbol& key) {
  // GetChoiceSet creates a missing set, so calling this for a run without offers leaves an empty
  // set behind.
  if (PropertySet* set = GetChoiceSet(context, key)) ReleaseChoiceArray(*set, nodeID);
}

// Unlike CancelAllChoices, this removes the two sets themselves and calls no script.
void DlgNodeInstanceChoices::ReleaseAllChoices(const Ptr<DlgContext>& context) {
  PropertySet* shared = context ? context->GetSharedProps() : nullptr;
  if (!shared) return;
  for (const Symbol& key : {DlgContext::kActiveInstanceChoicesKey, DlgContext::kPendingInstanceChoicesKey}) {
    // Read directly and not through GetChoiceSet, which would create a missing set just to have it
    // removed.
    PropertySet* set = shared->GetEmbeddedPropertySet(key, false);
    if (!set) continue;
    for (const Symbol& nodeKey : ChoiceSetKeys(*set)) ReleaseChoiceArray(*set, DlgObjID(nodeKey));
    shared->RemoveKey(key);
  }
}

void DlgNodeInstanceChoices::CancelAllChoices(const Ptr<DlgContext>& context) {
  if (!context) return;
  if (PropertySet* shared = context->GetSharedProps()) {
    for (const Symbol& key : {DlgContext::kActiveInstanceChoicesKey, DlgContext::kPendingInstanceChoicesKey}) {
      if (!shared->ExistKey(key, true)) continue;
      // The set is emptied but its key stays in the shared properties.
      if (PropertySet* set = shared->GetEmbeddedPropertySet(key, true)) set->ClearAll();
    }
  }
  // Called for any non-null context, even when nothing was on offer, so scripts must not take the
  // call as proof of a change.
  CallChoicesCallbacks(DlgManager::sChoicesChangedCallbacks, context->miUniqueID);
}

// The result is ordered by node key and, within a node, by the order of offering. It holds counted
// pointers, so the choices in it stay alive if the set is changed afterwards.
void DlgNodeInstanceChoices::GetActiveChoices(const Ptr<DlgContext>& context, DCArray<Ptr<DlgChoiceInstance>>& out) {
  out.ClearElements();
  PropertySet* set = GetChoiceSet(context, DlgContext::kActiveInstanceChoicesKey);
  if (!set) return;
  for (const Symbol& nodeKey : ChoiceSetKeys(*set)) {
    if (ChoiceArray* choices = FindChoiceArray(*set, DlgObjID(nodeKey)))
      for (const Ptr<DlgChoiceInstance>& choice : *choices) out.Add(choice);
  }
}

// Tests each offered choice and turns every one whose conditions hold into a jump request. Offers
// are withdrawn only after the loop, since the loop still reads the set. Nothing jumps here: the
// requests are left in the context's list.
void DlgNodeInstanceChoices::ProcessChoices(const Ptr<DlgContext>& context) {
  if (!GetChoiceSet(context, DlgContext::kActiveInstanceChoicesKey) || !GetChoiceSet(context, DlgContext::kPendingInstanceChoicesKey)) return;
  std::vector<Symbol> taken;
  for (const Symbol& nodeKey : ChoiceSetKeys(*GetChoiceSet(context, DlgContext::kActiveInstanceChoicesKey))) {
    // A copy: the callbacks below run scripts, which may change the set.
    PropertySet* set = GetChoiceSet(context, DlgContext::kActiveInstanceChoicesKey);
    ChoiceArray* found = set ? FindChoiceArray(*set, DlgObjID(nodeKey)) : nullptr;
    if (!found) continue;
    const ChoiceArray choices(*found);
    for (const Ptr<DlgChoiceInstance>& offered : choices) {
      // The qualified name bypasses virtual dispatch, so the condition set's own test is run even
      // if a derived class overrides Evaluate.
      if (!offered->DlgConditionSetInstance::Evaluate(context)) continue;
      // Noted before the choice is looked up, so the node's offers are withdrawn even if the
      // choice object is gone. Two taken choices of one node enter its key twice; the second
      // release finds no array and does nothing.
      taken.push_back(nodeKey);
      DlgChoice* choice = offered->GetChoice();
      if (!choice) continue;
      const Handle<Dlg> dlg(offered->mhDlg);
      const Ptr<DlgContext> offeredContext(offered.get());
      // A taken choice has no run id or count of its own, so both are passed as 0. Its class id
      // also keeps the function for all kinds from being called.
      DlgNodeInstance::CallNodeBeginCallbacks(DlgNodeInstance::kChoiceCallbackClassID, dlg, choice->GetID(), 0, 0);
      offered->ApplyVisitors(offeredContext);
      offered->mbVisited = true;
      offered->MarkDiedOff(choice, offeredContext);

      DlgRequestList* requests = context->GetRequestList();
      // Without a request list the choice has still been visited and marked, but no jump follows.
      if (!requests) continue;
      DlgContext::Request* request = requests->Insert(DlgContext::eRequestJump, DlgContext::ePriorityLow);
      DlgObjID target = choice->mLink.GetID();
      DCArray<DlgStructs::DlgObjIDAndDlg> pending;
      if (DlgNodeChoices* node = offered->GetChoicesNode()) {
        DlgChild* pre = node->mPreChoice.GetChild(0).get();
        DlgChild* post = node->mPostChoice.GetChild(0).get();
        // The pre child must come first, as it replaces the jump target and queues the old one. If
        // the choice links to C, pre to P and post to Q, the jump goes to P with C and Q pending;
        // the reverse order would queue Q before C. With post alone, the jump goes to C and only Q
        // is pending.
        for (DlgChild* side : {pre, post}) {
          if (!side || side->mLink.GetID().IsNull()) continue;
          Ptr<DlgNodeInstance> nodeInstance;
          // Children are made through a node instance, so a temporary one is built on the run's
          // context with the dialog of the offered choice.
          node->CreateInstance(nodeInstance, context, dlg);
          if (!nodeInstance) continue;
          Ptr<DlgChildInstance> sideInstance;
          nodeInstance->FindChildInstance(sideInstance, side->GetID());
          const Ptr<DlgContext> sideContext(sideInstance.get());
          // A side child that is hidden is passed over, and the jump keeps the target it had.
          if (!sideInstance || !sideInstance->EvaluateVisibility(side, sideContext)) continue;
          if (side == pre) {
            pending.Add(DlgStructs::DlgObjIDAndDlg{target, dlg});
            target = side->mLink.GetID();
          } else {
            pending.Add(DlgStructs::DlgObjIDAndDlg{side->mLink.GetID(), dlg});
          }
          sideInstance->ApplyVisitors(sideContext);
          sideInstance->mbVisited = true;
          sideInstance->MarkDiedOff(side, sideContext);
        }
      }
      // Stored only now, because the pre child may have changed the target in the loop above.
      request->mArgs.SetKeyValue(DlgContext::kJumpToNodeIDKey, &target, true);
      request->mArgs.SetKeyValue(DlgContext::kJumpToNodeDlgKey, &dlg, true);
      if (pending.GetSize() > 0) request->mArgs.SetKeyValue(DlgContext::kPendingNodesPostJumpKey, &pending, true);
    }
  }
  // Fetched afresh, since scripts called in the loop may have changed the shared properties.
  PropertySet* set = GetChoiceSet(context, DlgContext::kActiveInstanceChoicesKey);
  if (!set) return;
  // The node's whole array goes, so the choices that were not taken are withdrawn along with the
  // taken one.
  for (const Symbol& nodeKey : taken) ReleaseChoiceArray(*set, DlgObjID(nodeKey));
}
