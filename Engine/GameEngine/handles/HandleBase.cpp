#include "handles/HandleBase.h"

#include "handles/HandleTable.h"
#include "handles/ObjectCacheManager.h"

const HandleBase HandleBase::kNullHandle;

HandleBase::HandleBase(HandleObjectInfo* info) : mpHandleObjectInfo(info) {
  if (info) info->ModifyHandleCount(1);
}

HandleBase::HandleBase(const HandleBase& other) { SetHandleObjectInfo(other.mpHandleObjectInfo); }

HandleBase& HandleBase::operator=(const HandleBase& other) {
  SetHandleObjectInfo(other.mpHandleObjectInfo);
  return *this;
}

HandleBase& HandleBase::operator=(HandleBase&& other) noexcept {
  if (this != &other) {
    HandleObjectInfo* old = mpHandleObjectInfo;
    mpHandleObjectInfo = other.mpHandleObjectInfo;
    other.mpHandleObjectInfo = nullptr;
    if (old) old->ModifyHandleCount(-1);
  }
  return *this;
}

// The new reference is added before the old one is dropped, so assigning a
// handle to itself (or to another handle of the same record) never frees it.
void HandleBase::SetHandleObjectInfo(HandleObjectInfo* info) {
  if (info) info->ModifyHandleCount(1);
  HandleObjectInfo* old = mpHandleObjectInfo;
  mpHandleObjectInfo = info;
  if (old) old->ModifyHandleCount(-1);
}

void HandleBase::Clear() {
  HandleObjectInfo* old = mpHandleObjectInfo;
  mpHandleObjectInfo = nullptr;
  if (old) old->ModifyHandleCount(-1);
}

void HandleBase::SetObject(const ResourceAddress& address, MetaClassDescription* type) {
  HandleTable* table = HandleTable::Get();
  if (!table) {
    Clear();
    return;
  }
  HandleObjectInfo* info = table->GetHandleObjectInfo(address, type);  // one reference already added
  HandleObjectInfo* old = mpHandleObjectInfo;
  mpHandleObjectInfo = info;
  if (old) old->ModifyHandleCount(-1);
}

HandleBase HandleBase::CreateForAddress(const ResourceAddress& address, MetaClassDescription* type) {
  ObjectCacheManager* cache = ObjectCacheManager::Get();
  if (!cache) return HandleBase();
  return cache->GetHandleObjectInfo(address, type);
}

Symbol HandleBase::GetObjectName() const {
  return mpHandleObjectInfo ? mpHandleObjectInfo->mObjectName : Symbol::EmptySymbol;
}

MetaClassDescription* HandleBase::GetTypeDescription() const {
  return mpHandleObjectInfo ? mpHandleObjectInfo->mpObjectDescription : nullptr;
}

void* HandleBase::LoadAndGetObject(HandleObjectInfo* info) {
  if (info->mObjectName == Symbol::EmptySymbol) return nullptr;  // the empty record never loads
  if (info->HasFlags(HandleObjectInfo::eFlag_Loadable | HandleObjectInfo::eFlag_Unloaded)) info->Load();
  return info->mpObject;
}

bool HandleBase::IsLoadedFlag() const {
  return mpHandleObjectInfo && mpHandleObjectInfo->HasFlags(HandleObjectInfo::eFlag_Loaded);
}

bool HandleBase::HasGeneratedName() const {
  return mpHandleObjectInfo && mpHandleObjectInfo->HasFlags(HandleObjectInfo::eFlag_GeneratedName);
}

bool HandleBase::CanUnload() const { return mpHandleObjectInfo && mpHandleObjectInfo->IsEvictionCandidate(); }

bool HandleBase::SaveObject() { return mpHandleObjectInfo && mpHandleObjectInfo->Save(); }

bool HandleBase::Reload() { return mpHandleObjectInfo && mpHandleObjectInfo->Reload(); }

Ptr<ResourceConcreteLocation> HandleBase::GetLocation() const {
  return mpHandleObjectInfo ? mpHandleObjectInfo->GetLocation() : Ptr<ResourceConcreteLocation>();
}

ResourceAddress HandleBase::GetResourceAddress() const {
  return mpHandleObjectInfo ? mpHandleObjectInfo->GetResourceAddress() : ResourceAddress();
}

bool HandleBase::operator==(const HandleBase& other) const {
  const HandleObjectInfo* a = mpHandleObjectInfo;
  const HandleObjectInfo* b = other.mpHandleObjectInfo;
  if (!a || !b) return a == b;
  if (a->mpObject && b->mpObject) return a->mpObject == b->mpObject;
  return a == b;
}
