/*
 * Builds the meta description of the condition base: the common dialog operations with creation
 * taken out, and the id owner as its one base member.
 */
#include "dialog/dlg/DlgCondition.h"

#include "meta/MetaMemberDescription.h"

namespace {

void ConstructConditionBase(void*) {}
void CopyConstructConditionBase(void*, const void*) {}

constexpr MetaObjectOperations MakeConditionOperations() {
  MetaObjectOperations table = DlgObjectOperations<DlgCondition>();
  // The class has a pure virtual CreateInstance, so no object of exactly this type can be made.
  table.mpNew = nullptr;
  table.mpConstruct = &ConstructConditionBase;
  table.mpCopyConstruct = &CopyConstructConditionBase;
  return table;
}

}  // namespace

const MetaObjectOperations MetaBuilder<DlgCondition>::kOperations = MakeConditionOperations();

void MetaBuilder<DlgCondition>::BuildTypeDescription(MetaClassDescription& d) {
  d.AddFlags(eMetaClassFlag_Mark8);
  static MetaMemberDescription sMembers[1];
  MetaMemberList<DlgCondition>(d, sMembers)
      .AddBase<DlgObjIDOwner>("Baseclass_DlgObjIDOwner", eMetaMemberFlag_Mark20);
}
