// The description of DlgObjID (DlgObjID.h).
#include "meta/DlgObjID.h"

#include "meta/CoreTypeDescriptions.h"
#include "meta/MetaMemberDescription.h"

void MetaBuilder<DlgObjID>::BuildTypeDescription(MetaClassDescription& d) {
  // Static so that the record outlives this call; its size of one matches the single member added
  // below.
  static MetaMemberDescription sMembers[1];
  MetaMemberList<DlgObjID>(d, sMembers).Add("mID", &DlgObjID::mID);
}

ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<DlgObjID>())
