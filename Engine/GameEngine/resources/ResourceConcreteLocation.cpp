// ResourceConcreteLocation: the registry of concrete locations and the
// operations every kind shares.
#include "resources/ResourceConcreteLocation.h"

#include "core/ScopedCriticalSection.h"
#include "handles/HandleObjectInfo.h"
#include "handles/HandleTable.h"

namespace {

// Every concrete location, newest at the head; guarded by the list lock.
LinkedList<ResourceConcreteLocation, 1> sConcreteLocations;
// The default location set by scripts; one counted reference while stored.
// A plain pointer, so that nothing is released at exit after the locations
// are gone; ResourceLogicalLocation::ShutdownAll clears it first.
ResourceConcreteLocation* sDefaultLocation = nullptr;

}  // namespace

void PtrRefCountHook(ResourceConcreteLocation* location, int delta) {
  location->mConcreteRefCount.fetch_add(delta, std::memory_order_acq_rel);
}

CriticalSection& ResourceConcreteLocation::GetListLock() {
  static CriticalSection* lock = new CriticalSection;  // never destroyed, like the system lock
  return *lock;
}

ResourceConcreteLocation::ResourceConcreteLocation(const Symbol& name) : ResourceLogicalLocation(name) {
  ScopedCriticalSection lock(GetListLock());
  sConcreteLocations.InsertBefore(sConcreteLocations.GetHead(), this);
}

ResourceConcreteLocation::~ResourceConcreteLocation() {
  ScopedCriticalSection lock(GetListLock());
  sConcreteLocations.Remove(this);
}

bool ResourceConcreteLocation::GetResourceAddresses(ResourceAddressMap& out, const String* mask) {
  ResourceLogicalLocation::GetResourceAddresses(out, mask);  // children first; their answer is not used
  Set<Symbol> names;
  GetResourceNames(names, mask);
  const ResourceAddress address = GetAddress();
  for (const Symbol& name : names)
    if (out.find(name) == out.end()) out[name] = address.CreateChildAddress(name);  // the first location asked wins
  return true;
}

bool ResourceConcreteLocation::GetResourceLocations(ResourceLocationMap& out, const String* mask) {
  ResourceLogicalLocation::GetResourceLocations(out, mask);
  Set<Symbol> names;
  GetResourceNames(names, mask);
  for (const Symbol& name : names)
    if (out.find(name) == out.end()) out[name] = Ptr<ResourceConcreteLocation>(this);
  return true;
}

bool ResourceConcreteLocation::GetResourceNameStrings(Set<String>& out, const String* mask) {
  Set<Symbol> names;
  GetResourceNames(names, mask);
  for (const Symbol& name : names) out.insert(GetResourceNameString(name));
  return true;
}

Ptr<ResourceConcreteLocation> ResourceConcreteLocation::FindConcreteLocation(const Symbol& name) {
  Ptr<ResourceConcreteLocation> found = ResourceLogicalLocation::FindConcreteLocation(name);
  if (found) return found;
  if (HasResource(name)) return Ptr<ResourceConcreteLocation>(this);
  return nullptr;
}

bool ResourceConcreteLocation::CheckResource(const Symbol&) { return false; }

bool ResourceConcreteLocation::CheckResourcePair(const Symbol&, const Symbol&) { return false; }

Ptr<DataStream> ResourceConcreteLocation::CreateResource(const String& name, uint32_t mode) {
  Ptr<DataStream> stream = CreateStream(name, mode);
  if (!stream) return stream;
  const ResourceAddress address = GetAddress().CreateChildAddress(Symbol(name));
  // A handle made before the resource existed looks for its location again.
  if (HandleTable* table = HandleTable::Get()) {
    HandleBase record = table->FindHandleObjectInfo(address);
    if (HandleObjectInfo* info = record.GetHandleObjectInfo()) info->LocateIfNeeded();
  }
  return stream;
}

Ptr<ResourceConcreteLocation> ResourceConcreteLocation::Find(const Symbol& name) {
  ScopedCriticalSection lock(GetListLock());
  for (ResourceConcreteLocation* at = sConcreteLocations.GetHead(); at != nullptr; at = sConcreteLocations.Next(at))
    if (at->GetName() == name) return Ptr<ResourceConcreteLocation>(at);
  return nullptr;
}

Ptr<ResourceConcreteLocation> ResourceConcreteLocation::FindByAddress(const ResourceAddress& address) {
  ScopedCriticalSection lock(GetListLock());
  for (ResourceConcreteLocation* at = sConcreteLocations.GetHead(); at != nullptr; at = sConcreteLocations.Next(at))
    if (at->GetAddress() == address) return Ptr<ResourceConcreteLocation>(at);
  return nullptr;
}

void ResourceConcreteLocation::SetDefault(const Ptr<ResourceConcreteLocation>& location) {
  ScopedCriticalSection lock(GetSystemLock());
  ResourceConcreteLocation* previous = sDefaultLocation;
  sDefaultLocation = location.get();
  if (sDefaultLocation != nullptr) PtrRefCountHook(sDefaultLocation, 1);
  if (previous != nullptr) PtrRefCountHook(previous, -1);
}
