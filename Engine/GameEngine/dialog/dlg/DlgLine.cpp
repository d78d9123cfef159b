/*
 * Copies dialog lines and describes them to the meta system. The description lists both base parts
 * and the text proxy, while the operation table swaps in a cast that asks the line itself, through
 * virtual calls, for its description and address.
 */
#include "dialog/dlg/DlgLine.h"

#include "meta/MetaMemberDescription.h"

DlgLine::DlgLine() = default;

DlgLine::DlgLine(const DlgLine& other) : UID::Owner(other), DlgObjIDOwner(other), mLangResProxy(other.mLangResProxy) {}

// Both ids are taken over along with the text, so the target ends up with the same identity as the
// source, not a fresh one.
DlgLine& DlgLine::operator=(const DlgLine& other) {
  if (this != &other) {
    mLangResProxy = other.mLangResProxy;
    miUniqueID = other.miUniqueID;
    mDlgObjID = other.mDlgObjID;
  }
  return *this;
}

DlgLine::~DlgLine() = default;

MetaClassDescription* DlgLine::GetTypeDescription() const { return ::GetTypeDescription<DlgLine>(); }

MetaClassDescription* DlgLine::GetTypeDescription() { return ::GetTypeDescription<DlgLine>(); }

namespace {

// The untyped pointer must address a DlgLine. If any input is null, both outputs stay untouched.
void CastLineToConcrete(void** ppObj, MetaClassDescription** ppObjDescription) {
  if (!ppObj || !*ppObj || !ppObjDescription) return;
  UID::Owner* line = static_cast<DlgLine*>(*ppObj);
  *ppObjDescription = line->GetTypeDescription();
  *ppObj = line->GetMetaObject();
}

constexpr MetaObjectOperations LineOperations() {
  // Starting from the generic table keeps every other operation at its default.
  MetaObjectOperations table = MetaObjectOps<DlgLine>::kTable;
  table.mpCastToConcrete = &CastLineToConcrete;
  return table;
}

}  // namespace

const MetaObjectOperations MetaBuilder<DlgLine>::kOperations = LineOperations();

void MetaBuilder<DlgLine>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[3];
  MetaMemberList<DlgLine> members(d, sMembers);
  members.AddBase<UID::Owner>("Baseclass_UID::Owner");
  members.AddBase<DlgObjIDOwner>("Baseclass_DlgObjIDOwner", eMetaMemberFlag_Mark20);
  members.Add("mLangResProxy", &DlgLine::mLangResProxy);
}
