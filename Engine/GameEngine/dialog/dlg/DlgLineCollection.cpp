/*
 * Finds and empties the lines of a collection and describes it to the meta system, with a cast
 * that resolves an untyped pointer through the collection's own virtual calls.
 */
#include "dialog/dlg/DlgLineCollection.h"

#include "meta/MetaMemberDescription.h"

MetaClassDescription* DlgLineCollection::GetTypeDescription() const {
  return ::GetTypeDescription<DlgLineCollection>();
}

// Using find means a missing id inserts nothing. The result points into mLines, so it must not be
// used after Clear.
DlgLine* DlgLineCollection::GetLine(int32_t id) {
  auto found = mLines.find(id);
  return found == mLines.end() ? nullptr : &found->second;
}

// Emptying the map leaves the id counter alone, so Reset is needed to rewind it.
void DlgLineCollection::Clear() {
  mLines.clear();
  Reset();
}

namespace {

// A null input leaves both outputs as they were.
void CastCollectionToConcrete(void** ppObj, MetaClassDescription** ppObjDescription) {
  if (!ppObj || !*ppObj || !ppObjDescription) return;
  UID::Generator* collection = static_cast<DlgLineCollection*>(*ppObj);
  *ppObjDescription = collection->GetTypeDescription();
  *ppObj = collection->GetMetaObject();
}

constexpr MetaObjectOperations CollectionOperations() {
  MetaObjectOperations table = MetaObjectOps<DlgLineCollection>::kTable;
  table.mpCastToConcrete = &CastCollectionToConcrete;
  return table;
}

}  // namespace

const MetaObjectOperations MetaBuilder<DlgLineCollection>::kOperations = CollectionOperations();

void MetaBuilder<DlgLineCollection>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaMemberDescription sMembers[2];
  MetaMemberList<DlgLineCollection> members(d, sMembers);
  members.AddBase<UID::Generator>("Baseclass_UID::Generator");
  members.Add("mLines", &DlgLineCollection::mLines);
}
