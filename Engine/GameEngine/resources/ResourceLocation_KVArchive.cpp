// ResourceLocation_KVArchive: an archive as a concrete location.
#include "resources/ResourceLocation_KVArchive.h"

#include "core/ScopedCriticalSection.h"
#include "platform/base/Console.h"
#include "resources/DataStreamContainer.h"

// Presents one KVArchive2 as a read-only location by passing each question on to it. The location
// owns the archive and deletes it in its destructor. CreateArchiveLocation builds a location only
// after the archive has loaded, which is why the methods use mpArchive without a null test.
ResourceLocation_KVArchive::ResourceLocation_KVArchive(const Symbol& name, KVArchive2* archive, bool cacheInMemory)
    : ResourceConcreteLocation(name), mpArchive(archive), mbCacheInMemory(cacheInMemory) {}

ResourceLocation_KVArchive::~ResourceLocation_KVArchive() { delete mpArchive; }

// The archive's stream is loaded only when the cache flag was set at construction; ReleaseMemory
// tests the same flag, so the two stay paired.
void ResourceLocation_KVArchive::LoadIntoMemory() {
  ResourceConcreteLocation::LoadIntoMemory();
  if (mbCacheInMemory) LoadContainerIntoMemory(mpArchive->GetDataStream());
}

void ResourceLocation_KVArchive::ReleaseMemory() {
  ResourceConcreteLocation::ReleaseMemory();
  if (mbCacheInMemory) ReleaseContainerMemory(mpArchive->GetDataStream());
}

bool ResourceLocation_KVArchive::GetResourceNames(Set<Symbol>& out, const String* mask) {
  return mpArchive->ListCRCs(out, mask);
}

bool ResourceLocation_KVArchive::GetResourceNameStrings(Set<String>& out, const String* mask) {
  // System lock first, then list lock; code that takes both the other way round could deadlock
  // with this.
  ScopedCriticalSection system(GetSystemLock());
  ScopedCriticalSection list(GetListLock());
  return mpArchive->ListNames(nullptr, &out, mask);
}

ResourceAddress ResourceLocation_KVArchive::GetAddress() { return mpArchive->GetAddress(); }

bool ResourceLocation_KVArchive::HasResource(const Symbol& name) { return mpArchive->HasEntry(name); }

uint32_t ResourceLocation_KVArchive::GetResourceAccess(const Symbol& name) {
  return mpArchive->HasEntry(name) ? static_cast<uint32_t>(eResourceAccess_Read) : 0u;
}

bool ResourceLocation_KVArchive::GetResourceInfo(const Symbol& name, ResourceInfo& info) {
  return mpArchive->GetEntryInfo(name, info);
}

String ResourceLocation_KVArchive::GetResourceNameString(const Symbol& name) { return mpArchive->GetName(name); }

Ptr<DataStream> ResourceLocation_KVArchive::OpenStream(const Symbol& name, uint32_t mode, uint32_t recreate) {
  // A mode asking for both reading and writing is refused too, and recreate is not consulted.
  if (mode & eResourceAccess_Write) return nullptr;  // archives are read-only
  return mpArchive->OpenEntry(name);
}

Ptr<ResourceConcreteLocation> CreateArchiveLocation(const Symbol& name, const Ptr<DataStream>& file,
                                                    bool cacheInMemory) {
  // Held across lookup and creation, so two threads cannot both miss the name and each build a
  // location for it.
  ScopedCriticalSection lock(ResourceLogicalLocation::GetSystemLock());
  Ptr<ResourceConcreteLocation> found = ResourceConcreteLocation::Find(name);
  // An existing location wins, whatever its kind; file and cacheInMemory are then ignored.
  if (found) return found;
  const char* why = nullptr;
  // A null file skips Load and leaves why null, so the message ends in "no file".
  KVArchive2* archive = file ? KVArchive2::Load(file, &why) : nullptr;
  if (!archive) {
    ConsoleErrorPrintf("Archive \"%s\" cannot be read: %s\n", name.AsCString(), why ? why : "no file");
    return nullptr;
  }
  ResourceLocation_KVArchive* location = new ResourceLocation_KVArchive(name, archive, cacheInMemory);
  return Ptr<ResourceConcreteLocation>(location);
}
