#include "gamelogic/Rules.h"

#include "containers/ContainerDescriptions.h"
#include "containers/Set.h"
#include "meta/MetaMemberDescription.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

void Rules::SetActive(bool active) {
  if (active) {
    mFlags.Clear(eFlag_Inactive);
  } else {
    mFlags.Set(eFlag_Inactive);
  }
}

// The members, then one block: the rule names as a Set<String>, then each
// rule in name order.
int32_t Rules::OnSerialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m, void* pStream) {
  if (!pObj || !pStream) return eMetaOpResult_Failed;
  Rules& rules = *static_cast<Rules*>(pObj);
  MetaStream& stream = *static_cast<MetaStream*>(pStream);
  const int32_t members = Meta::SerializeMembers(pObj, d, m, pStream);
  if (members != eMetaOpResult_Succeeded) return members;
  stream.BeginBlock();
  Set<String> names;  // Provisional: no rules are kept yet
  const int32_t read = Meta::PerformSerialize(&names, GetTypeDescription<Set<String>>(), nullptr, &stream);
  stream.EndBlock();  // when reading, moves past any stored rules
  rules.mFlags.Set(eFlag_Inactive);
  if (!Meta::IsSuccess(read)) return read;
  return names.empty() ? eMetaOpResult_Succeeded : eMetaOpResult_Failed;
}

int32_t Rules::OnSetObjectName(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

void MetaBuilder<Rules>::BuildTypeDescription(MetaClassDescription& d) {
  d.mpExt = "rules";
  static MetaOperationDescription sOps[2];
  MetaOperationList ops(d, sOps);
  ops.Add(eMetaOp_Serialize, &Rules::OnSerialize);
  ops.Add(eMetaOp_SetObjectName, &Rules::OnSetObjectName);
  static MetaMemberDescription sMembers[2];
  MetaMemberList<Rules> members(d, sMembers);
  members.Add("mFlags", &Rules::mFlags);
  members.Add("mhLogicProps", &Rules::mhLogicProps);
}
