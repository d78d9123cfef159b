#include "navigation/WalkBoxes.h"

#include "meta/MetaOperation.h"

int32_t WalkBoxes::OnSetObjectName(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pName) {
  if (!pObj || !pName) return eMetaOpResult_Failed;
  static_cast<WalkBoxes*>(pObj)->mName = *static_cast<const String*>(pName);
  return eMetaOpResult_Succeeded;
}
