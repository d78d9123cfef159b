#include "resources/ResourceConcreteLocation_Bundle.h"

#include "handles/Handle.h"
#include "resources/ResourceBundle.h"

ResourceConcreteLocation_Bundle::ResourceConcreteLocation_Bundle(const Symbol& name,
                                                                 const ResourceAddress& bundleAddress)
    : ResourceConcreteLocation(name),
      mBundleAddress(bundleAddress),
      mContainerAddress(bundleAddress.CreateContainerAddress(eResourceAddressScheme_Bundle)) {}

ResourceConcreteLocation_Bundle::~ResourceConcreteLocation_Bundle() = default;

HandleLock<ResourceBundle> ResourceConcreteLocation_Bundle::LockBundle() {
  HandleLock<ResourceBundle> bundle(HandleBase::CreateForAddress(mBundleAddress, GetTypeDescription<ResourceBundle>()));
  bundle.GetHandleObjectPointer();  // loads on demand when the record allows it
  return bundle;
}

ResourceAddress ResourceConcreteLocation_Bundle::GetAddress() { return mContainerAddress; }

bool ResourceConcreteLocation_Bundle::GetResourceNames(Set<Symbol>& out, const String* mask) {
  HandleLock<ResourceBundle> lock = LockBundle();
  ResourceBundle* bundle = lock.Get();
  if (!bundle) return false;
  if (!mask) {
    bundle->CollectNames(out, nullptr);
    return true;
  }
  const char* text = mask->c_str();
  if (mask->size() > 2 && text[0] == '*' && text[1] == '.') {
    // An extension of no registered type lists nothing (a null type would list all).
    if (MetaClassDescription* type = MetaClassDescription::FindByExtension(text + 2)) bundle->CollectNames(out, type);
  }
  return true;
}

bool ResourceConcreteLocation_Bundle::HasResource(const Symbol& name) {
  HandleLock<ResourceBundle> lock = LockBundle();
  ResourceBundle* bundle = lock.Get();
  return bundle && bundle->FindEntry(name);
}

uint32_t ResourceConcreteLocation_Bundle::GetResourceAccess(const Symbol& name) {
  return HasResource(name) ? uint32_t(eResourceAccess_Read | eResourceAccess_Write) : 0u;
}

bool ResourceConcreteLocation_Bundle::GetResourceInfo(const Symbol& name, ResourceInfo& info) {
  HandleLock<ResourceBundle> lock = LockBundle();
  ResourceBundle* bundle = lock.Get();
  if (!bundle) return false;
  const ResourceBundle::ResourceInfo* entry = bundle->FindEntry(name);
  HandleObjectInfo* record = lock.GetHandleObjectInfo();
  if (!entry || !record || !record->mpLocation) return false;
  if (!record->mpLocation->GetResourceInfo(record->mObjectName, info)) return false;
  info.mSize = entry->mSize;
  info.mOffset += entry->mOffset;
  info.mPreloadSize = 0;
  return true;
}

String ResourceConcreteLocation_Bundle::GetResourceNameString(const Symbol& name) {
  HandleLock<ResourceBundle> lock = LockBundle();
  ResourceBundle* bundle = lock.Get();
  const ResourceBundle::ResourceInfo* entry = bundle ? bundle->FindEntry(name) : nullptr;
  return entry ? entry->GetNameText() : String();
}

// Reading waits for a write of the bundle in progress rather than cancelling
// it: a cancelled write would leave the bundle unsaved.
Ptr<DataStream> ResourceConcreteLocation_Bundle::OpenStream(const Symbol& name, uint32_t mode, uint32_t) {
  if (mode != eResourceAccess_Read) return nullptr;
  HandleLock<ResourceBundle> lock = LockBundle();
  ResourceBundle* bundle = lock.Get();
  return bundle ? bundle->OpenEntryData(name) : nullptr;
}

bool ResourceConcreteLocation_Bundle::DeleteResource(const Symbol& name) {
  HandleLock<ResourceBundle> lock = LockBundle();
  ResourceBundle* bundle = lock.Get();
  return bundle && bundle->RemoveResource(name);
}
