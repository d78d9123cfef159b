// ResourceLogicalLocation: child lists in priority order, forwarding
// operations, the global list of locations and the master location "<>".
#include "resources/ResourceLogicalLocation.h"

#include <algorithm>

#include "core/ScopedCriticalSection.h"
#include "resources/ResourceConcreteLocation.h"

namespace {

// Every logical location, concrete ones included, newest at the head.
LinkedList<ResourceLogicalLocation, 0> sLocations;
// The master location "<>"; a plain pointer: the global list owns it.
ResourceLogicalLocation* sMaster = nullptr;

}  // namespace

void PtrRefCountHook(ResourceLogicalLocation* location, int delta) {
  location->mRefCount.fetch_add(delta, std::memory_order_acq_rel);
}

CriticalSection& ResourceLogicalLocation::GetSystemLock() {
  // Never destroyed: locations may be looked up by static objects at exit.
  static CriticalSection* lock = new CriticalSection;
  return *lock;
}

ResourceLogicalLocation::ResourceLogicalLocation(const Symbol& name) : mName(name) {
  ScopedCriticalSection lock(GetSystemLock());
  sLocations.InsertBefore(sLocations.GetHead(), this);
}

ResourceLogicalLocation::~ResourceLogicalLocation() {
  ScopedCriticalSection lock(GetSystemLock());
  sLocations.Remove(this);
  mChildren.clear();
}

void ResourceLogicalLocation::LoadIntoMemory() {
  for (const ChildEntry& child : ChildSnapshot(*this)) child.mpLocation->LoadIntoMemory();
}

void ResourceLogicalLocation::ReleaseMemory() {
  for (const ChildEntry& child : ChildSnapshot(*this)) child.mpLocation->ReleaseMemory();
}

bool ResourceLogicalLocation::GetResourceAddresses(ResourceAddressMap& out, const String* mask) {
  bool result = true;
  for (const ChildEntry& child : ChildSnapshot(*this))
    if (!child.mpLocation->GetResourceAddresses(out, mask)) result = false;
  return result;
}

bool ResourceLogicalLocation::GetResourceLocations(ResourceLocationMap& out, const String* mask) {
  bool result = true;
  for (const ChildEntry& child : ChildSnapshot(*this))
    if (!child.mpLocation->GetResourceLocations(out, mask)) result = false;
  return result;
}

bool ResourceLogicalLocation::GetResourceNames(Set<Symbol>& out, const String* mask) {
  bool result = true;
  for (const ChildEntry& child : ChildSnapshot(*this))
    if (!child.mpLocation->GetResourceNames(out, mask)) result = false;
  return result;
}

bool ResourceLogicalLocation::GetResourceNameStrings(Set<String>& out, const String* mask) {
  bool result = true;
  for (const ChildEntry& child : ChildSnapshot(*this))
    if (!child.mpLocation->GetResourceNameStrings(out, mask)) result = false;
  return result;
}

ResourceAddress ResourceLogicalLocation::GetResourceAddress(const Symbol& name) {
  const Ptr<ResourceConcreteLocation> location = FindConcreteLocation(name);
  if (!location) return ResourceAddress();
  return location->GetAddress().CreateChildAddress(name);
}

// Depth first: a child is searched with all its descendants before the next
// sibling is asked; the first answer wins.
Ptr<ResourceConcreteLocation> ResourceLogicalLocation::FindConcreteLocation(const Symbol& name) {
  for (const ChildEntry& child : ChildSnapshot(*this)) {
    Ptr<ResourceConcreteLocation> found = child.mpLocation->FindConcreteLocation(name);
    if (found) return found;
  }
  return nullptr;
}

ResourceLogicalLocation::ChildSnapshot::ChildSnapshot(const ResourceLogicalLocation& location) {
  ScopedCriticalSection lock(GetSystemLock());
  mCount = location.mChildren.size();
  if (mCount <= kInline) {
    for (size_t i = 0; i < mCount; ++i) mInline[i] = location.mChildren[i];
  } else {
    mOverflow = location.mChildren;
    mpFirst = mOverflow.data();
  }
}

int32_t ResourceLogicalLocation::GetNumChildren() const {
  ScopedCriticalSection lock(GetSystemLock());
  return static_cast<int32_t>(mChildren.size());
}

ResourceLogicalLocation::ChildEntry ResourceLogicalLocation::GetChild(int32_t index) const {
  ScopedCriticalSection lock(GetSystemLock());
  if (index < 0 || static_cast<size_t>(index) >= mChildren.size()) return ChildEntry();
  return mChildren[static_cast<size_t>(index)];
}

// Descending priority; a new entry goes after every entry of its own priority,
// so equal priorities keep the order of attachment.
void ResourceLogicalLocation::AddChild(const Symbol& key, int32_t priority,
                                       const Ptr<ResourceLogicalLocation>& location) {
  if (!location) return;
  ScopedCriticalSection lock(GetSystemLock());
  ChildArray::iterator position = mChildren.begin();
  while (position != mChildren.end() && position->mPriority >= priority) ++position;
  ChildEntry entry;
  entry.mKey = key;
  entry.mPriority = priority;
  entry.mpLocation = location;
  mChildren.insert(position, entry);
}

void ResourceLogicalLocation::RemoveChild(const Symbol& key, const Ptr<ResourceLogicalLocation>& location) {
  ScopedCriticalSection lock(GetSystemLock());
  for (ChildArray::iterator it = mChildren.begin(); it != mChildren.end(); ++it) {
    if (it->mKey == key && it->mpLocation == location) {
      mChildren.erase(it);
      return;
    }
  }
}

void ResourceLogicalLocation::RemoveAllChildren() {
  ScopedCriticalSection lock(GetSystemLock());
  ChildArray children;
  children.swap(mChildren);
  for (ChildEntry& child : children) child.mpLocation = nullptr;
}

// A walk of the child lists alone (no location is asked anything), so it
// holds the system lock throughout; each location is visited once, since a
// location may be attached in several places.
bool ResourceLogicalLocation::WouldCloseCycle(const ResourceLogicalLocation* parent,
                                              const ResourceLogicalLocation* child, const AttachmentArray& pending) {
  if (!parent || !child) return false;
  using LocationArray = std::vector<const ResourceLogicalLocation*, StdAllocator<const ResourceLogicalLocation*>>;
  ScopedCriticalSection lock(GetSystemLock());
  LocationArray visited;
  LocationArray toVisit(1, child);
  while (!toVisit.empty()) {
    const ResourceLogicalLocation* at = toVisit.back();
    toVisit.pop_back();
    if (at == parent) return true;
    if (std::find(visited.begin(), visited.end(), at) != visited.end()) continue;
    visited.push_back(at);
    for (const ChildEntry& entry : at->mChildren) toVisit.push_back(entry.mpLocation.get());
    for (const Attachment& attachment : pending)
      if (attachment.first == at) toVisit.push_back(attachment.second);
  }
  return false;
}

Ptr<ResourceLogicalLocation> ResourceLogicalLocation::Find(const Symbol& name) {
  ScopedCriticalSection lock(GetSystemLock());
  for (ResourceLogicalLocation* at = sLocations.GetHead(); at != nullptr; at = sLocations.Next(at))
    if (at->mName == name) return Ptr<ResourceLogicalLocation>(at);
  return nullptr;
}

// Child lists are emptied first so that no entry releases a location that is
// already gone; the stored default location and the master go the same way.
void ResourceLogicalLocation::ShutdownAll() {
  ScopedCriticalSection lock(GetSystemLock());
  ResourceConcreteLocation::SetDefault(nullptr);
  sMaster = nullptr;
  for (ResourceLogicalLocation* at = sLocations.GetHead(); at != nullptr; at = sLocations.Next(at))
    at->RemoveAllChildren();
  while (ResourceLogicalLocation* head = sLocations.GetHead()) delete head;  // the destructor unlinks it
}

// --- The master location ----------------------------------------------------

void ResourceLogicalLocation::CreateMaster() {
  ScopedCriticalSection lock(GetSystemLock());
  if (sMaster == nullptr) sMaster = new ResourceLogicalLocation(Symbol("<>"));
}

void ResourceLogicalLocation::ForgetMaster() {
  ScopedCriticalSection lock(GetSystemLock());
  sMaster = nullptr;
}

void ResourceLogicalLocation::GetMaster(Ptr<ResourceLogicalLocation>& out) {
  ScopedCriticalSection lock(GetSystemLock());
  out = sMaster;
}

// The master is taken under the system lock and asked without it (see the
// header): the search may reach a bundle through the handle table.
void ResourceLogicalLocation::LocateConcreteLocation(const Symbol& name, Ptr<ResourceConcreteLocation>& out) {
  Ptr<ResourceLogicalLocation> master;
  GetMaster(master);
  out = master ? master->FindConcreteLocation(name) : nullptr;
}

bool ResourceLogicalLocation::ResourceExists(const Symbol& name) {
  Ptr<ResourceConcreteLocation> location;
  LocateConcreteLocation(name, location);
  return location != nullptr;
}

bool ResourceLogicalLocation::GetAllResourceNames(Set<Symbol>& out, const String& mask) {
  Ptr<ResourceLogicalLocation> master;
  GetMaster(master);
  if (master) master->GetResourceNames(out, &mask);
  return true;
}

bool ResourceLogicalLocation::GetAllResourceNameStrings(Set<String>& out, const String& mask) {
  Ptr<ResourceLogicalLocation> master;
  GetMaster(master);
  if (master) master->GetResourceNameStrings(out, &mask);
  return true;
}
