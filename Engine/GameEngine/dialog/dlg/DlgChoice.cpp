// A choice of a Choices node (DlgChoice.h).
#include "dialog/dlg/DlgChoice.h"

#include <new>

#include "dialog/dlg/DlgChoiceInstance.h"
#include "meta/MetaMemberDescription.h"

DlgChildClassInfo DlgChoice::sClassInfo;
const String DlgChoice::kTextKeyword("Choice:");

DlgChoice::~DlgChoice() = default;

MetaClassDescription* DlgChoice::GetTypeDescription() { return ::GetTypeDescription<DlgChoice>(); }

// Unlike the pre-choice and post-choice children, a choice hands itself to its instance, whose
// constructor builds the condition instances from it. When the allocation fails, the nothrow new
// yields null and out is set to null.
void DlgChoice::CreateInstance(Ptr<DlgChildInstance>& out, Ptr<DlgContext> parent, Handle<Dlg> dlg,
                               WeakPtr<DlgNode> node, DlgObjID childID) {
  // The Choices instance registers the new instance's state key.
  out = new (std::nothrow) DlgChoiceInstance(parent, dlg, node, childID, this);
}

// Built on the first call, so RegisterClass gets a finished prototype whatever the order of static
// initialisation.
DlgChoice& DlgChoice::GetPrototype() {
  static DlgChoice sPrototype;
  return sPrototype;
}

void DlgChoice::RegisterClass() { sClassInfo.Register("Choice", kClassID, kParentClassID, &GetPrototype()); }

namespace {

// The cast entry: the whole choice and its description, asked of the
// condition-set part.
void CastChoiceToConcrete(void** ppObj, MetaClassDescription** ppObjDescription) {
  if (!ppObj || !*ppObj) return;
  // The void pointer must address a whole DlgChoice: it is first cast to that type, and only then
  // converted to the base part.
  DlgConditionSet* conditions = static_cast<DlgChoice*>(*ppObj);
  if (ppObjDescription) *ppObjDescription = conditions->GetTypeDescription();
  *ppObj = conditions->GetMetaObject();
}

constexpr MetaObjectOperations MakeChoiceOperations() {
  MetaObjectOperations table = MetaObjectOps<DlgChoice>::MakeTable();
  table.mpCastToConcrete = &CastChoiceToConcrete;
  return table;
}

}  // namespace

const MetaObjectOperations MetaBuilder<DlgChoice>::kOperations = MakeChoiceOperations();

void MetaBuilder<DlgChoice>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  d.AddFlags(eMetaClassFlag_Mark8);
  MetaMemberList<DlgChoice> members(d, sMembers);
  // The child part is entered first although DlgConditionSet is the first base in memory. The
  // stored form follows this order, so swapping the two calls would change it.
  members.AddBase<DlgChild>("Baseclass_DlgChild");
  members.AddBase<DlgConditionSet>("Baseclass_DlgConditionSet");
}
