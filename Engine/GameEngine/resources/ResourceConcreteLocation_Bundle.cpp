/*
 * Answers questions about a bundle's entries by asking the bundle itself, which LockBundle finds
 * again for each operation. Callers keep the returned LockedBundle in a local until they return,
 * since the raw bundle pointer, and the entry pointers obtained from it, are used only while that
 * lock is held. The pointer is tested before use, because having no bundle in memory is an
 * ordinary case here.
 */
#include "resources/ResourceConcreteLocation_Bundle.h"

#include "handles/Handle.h"
#include "platform/base/Thread.h"
#include "resources/ResourceBundle.h"

ResourceConcreteLocation_Bundle::ResourceConcreteLocation_Bundle(const Symbol& name,
                                                                 const ResourceAddress& bundleAddress)
    : ResourceConcreteLocation(name),
      mBundleAddress(bundleAddress),
      mContainerAddress(bundleAddress.CreateContainerAddress(eResourceAddressScheme_Bundle)) {}

ResourceConcreteLocation_Bundle::~ResourceConcreteLocation_Bundle() = default;

ResourceConcreteLocation_Bundle::LockedBundle ResourceConcreteLocation_Bundle::LockBundle() {
  LockedBundle locked;
  locked.mLock = HandleBase::CreateForAddress(mBundleAddress, GetTypeDescription<ResourceBundle>());
  if (Thread::IsMainThread()) {
    locked.mpBundle = locked.mLock.Get();  // loads on demand when the record allows it
  } else if (HandleObjectInfo* record = locked.mLock.GetHandleObjectInfo()) {
    // The lock is taken first: a locked object is never unloaded.
    if (record->HasFlags(HandleObjectInfo::eFlag_Loaded)) locked.mpBundle = static_cast<ResourceBundle*>(record->mpObject);
  }
  return locked;
}

ResourceAddress ResourceConcreteLocation_Bundle::GetAddress() { return mContainerAddress; }

bool ResourceConcreteLocation_Bundle::GetResourceNames(Set<Symbol>& out, const String* mask) {
  LockedBundle lock = LockBundle();
  ResourceBundle* bundle = lock.mpBundle;
  if (!bundle) return false;
  if (!mask) {
    bundle->CollectNames(out, nullptr);
    return true;
  }
  const char* text = mask->c_str();
  // The size test asks for at least one character after the dot: "*.abc" looks up the type of
  // "abc", while "*." or "level*" adds nothing. Such a mask still answers true, since false is
  // kept for a missing bundle.
  if (mask->size() > 2 && text[0] == '*' && text[1] == '.') {
    // An extension of no registered type lists nothing (a null type would list all).
    if (MetaClassDescription* type = MetaClassDescription::FindByExtension(text + 2)) bundle->CollectNames(out, type);
  }
  return true;
}

bool ResourceConcreteLocation_Bundle::HasResource(const Symbol& name) {
  LockedBundle lock = LockBundle();
  ResourceBundle* bundle = lock.mpBundle;
  return bundle && bundle->FindEntry(name);
}

uint32_t ResourceConcreteLocation_Bundle::GetResourceAccess(const Symbol& name) {
  return HasResource(name) ? uint32_t(eResourceAccess_Read | eResourceAccess_Write) : 0u;
}

bool ResourceConcreteLocation_Bundle::GetResourceInfo(const Symbol& name, ResourceInfo& info) {
  LockedBundle lock = LockBundle();
  ResourceBundle* bundle = lock.mpBundle;
  if (!bundle) return false;
  const ResourceBundle::ResourceInfo* entry = bundle->FindEntry(name);
  HandleObjectInfo* record = lock.mLock.GetHandleObjectInfo();
  const Ptr<ResourceConcreteLocation> file = record ? record->GetLocation() : nullptr;
  if (!entry || !file) return false;
  if (!file->GetResourceInfo(record->mObjectName, info)) return false;
  // The file's own location has filled info by now, so the order matters: the size is replaced,
  // the offset is added to, and the times stay those of the file. A bundle starting at 4096 in an
  // archive, with an entry at 100, gives 4196. A location that sets no offset leaves the caller's
  // value in place, so info must come in with mOffset 0.
  info.mSize = entry->mStreamSize;
  info.mOffset += entry->mStreamOffset;
  info.mPreloadSize = 0;
  return true;
}

String ResourceConcreteLocation_Bundle::GetResourceNameString(const Symbol& name) {
  LockedBundle lock = LockBundle();
  ResourceBundle* bundle = lock.mpBundle;
  const ResourceBundle::ResourceInfo* entry = bundle ? bundle->FindEntry(name) : nullptr;
  return entry ? entry->GetNameText() : String();
}

// Reading waits for a write of the bundle in progress rather than cancelling
// it: a cancelled write would leave the bundle unsaved.
Ptr<DataStream> ResourceConcreteLocation_Bundle::OpenStream(const Symbol& name, uint32_t mode, uint32_t) {
  // An exact comparison, not a bit test: read and write together (3) is refused as well.
  if (mode != eResourceAccess_Read) return nullptr;
  LockedBundle lock = LockBundle();
  ResourceBundle* bundle = lock.mpBundle;
  return bundle ? bundle->OpenEntryData(name) : nullptr;
}

bool ResourceConcreteLocation_Bundle::DeleteResource(const Symbol& name) {
  LockedBundle lock = LockBundle();
  ResourceBundle* bundle = lock.mpBundle;
  return bundle && bundle->RemoveResource(name);
}
