#include "meta/ContainerInterfaceDescription.h"

#include "containers/ContainerInterface.h"
#include "meta/Meta.h"
#include "meta/MetaResource.h"

namespace {

// Folds every element, in iteration order, through its element type's own
// checksum operation (or the default). Element results do not change the
// answer, which is 1.
int32_t ContainerAddToCRC32(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  CRC32Info* info = static_cast<CRC32Info*>(pUserData);
  if (!pObj || !info) return eMetaOpResult_Failed;
  ContainerInterface* container = static_cast<ContainerInterface*>(pObj);
  if (container->GetNumElements() <= 0) return eMetaOpResult_Succeeded;
  MetaClassDescription* element = container->GetElementDescription();
  if (!element) return eMetaOpResult_Succeeded;
  MetaOperation f = element->GetOperationSpecialization(eMetaOp_AddToCRC32);
  if (!f) f = &Meta::ComputeCRC32;
  ContainerInterface::Iterator it;
  container->CreateIterator(it);
  do {
    if (void* value = container->IteratorGetElement(it)) f(value, element, nullptr, info);
  } while (container->IteratorNext(it));
  if (it.mDestroy) it.mDestroy(it.mState);
  return eMetaOpResult_Succeeded;
}

// Looks for the wanted objects inside every element (a map's values, never
// its keys), in iteration order, through the element type's own operation
// (or the default walk). Element results do not change the answer, which is 1.
int32_t ContainerGetObjectsOfType(void* pObj, MetaClassDescription*, MetaMemberDescription*, void* pUserData) {
  if (!pObj || !pUserData) return eMetaOpResult_Failed;
  ContainerInterface* container = static_cast<ContainerInterface*>(pObj);
  if (container->GetNumElements() <= 0) return eMetaOpResult_Succeeded;
  MetaClassDescription* element = container->GetElementDescription();
  if (!element) return eMetaOpResult_Succeeded;
  MetaOperation f = element->GetOperationSpecialization(eMetaOp_GetObjectsOfType);
  if (!f) f = &Meta::GetObjectsOfType;
  ContainerInterface::Iterator it;
  container->CreateIterator(it);
  do {
    if (void* value = container->IteratorGetElement(it)) f(value, element, nullptr, pUserData);
  } while (container->IteratorNext(it));
  if (it.mDestroy) it.mDestroy(it.mState);
  return eMetaOpResult_Succeeded;
}

}  // namespace

void MetaBuilder<ContainerInterface>::BuildTypeDescription(MetaClassDescription& d) {
  static MetaOperationDescription sOperations[4];
  MetaOperationList operations(d, sOperations);
  operations.Add(eMetaOp_ScriptObjectCreated, &Meta::Handled);
  operations.Add(eMetaOp_ScriptObjectReleased, &Meta::Handled);
  operations.Add(eMetaOp_GetObjectsOfType, &ContainerGetObjectsOfType);
  operations.Add(eMetaOp_AddToCRC32, &ContainerAddToCRC32);
}

ENGINE_TEMPLATE_INSTANCE(MetaClassDescription* GetTypeDescription<ContainerInterface>())
