// The descriptions of the node-dialog run-time records (DialogTypeDescriptions.h).
#include "types/DialogTypeDescriptions.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaMemberDescription.h"

void MetaBuilder<DlgNodeInstanceSequence::ElemInstanceData>::BuildTypeDescription(MetaClassDescription& d) {
  using Data = DlgNodeInstanceSequence::ElemInstanceData;
  static MetaMemberDescription sMembers[2];
  MetaMemberList<Data> members(d, sMembers);
  members.Add("mElemID", &Data::mElemID);
  members.Add("miCurNumUsesRemaining", &Data::miCurNumUsesRemaining);
}

void MetaBuilder<DlgNodeInstanceParallel::ElemInstanceData>::BuildTypeDescription(MetaClassDescription& d) {
  using Data = DlgNodeInstanceParallel::ElemInstanceData;
  static MetaMemberDescription sMembers[1];
  MetaMemberList<Data>(d, sMembers).Add("mElemID", &Data::mElemID);
}
