// ResourceUserSpace: the user space object, the space sets and the start-up
// steps that map "<User>/" and "<Temp>/" into the location tree.
#include "resources/ResourceUserSpace.h"

#include "core/ScopedCriticalSection.h"
#include "platform/PlatformFolders.h"
#include "resources/ResourceLogicalLocation.h"

namespace {

ResourceUserSpace* sUserSpace = nullptr;

// Maps one space location into a new logical location of the destination
// name under the set name, at the set's priority 0, and answers that logical
// location. Provisional: resource patch sets are not built yet; once they are,
// this makes the set named `setName` with the one entry (source: the
// location's name, destination: `destination`) and enables it with both
// options off, which attaches the location in the same way.
Ptr<ResourceLogicalLocation> MapSpace(const Ptr<ResourceConcreteLocation>& location, const char* setName,
                                      const char* destination) {
  Ptr<ResourceLogicalLocation> logical(new ResourceLogicalLocation(Symbol(destination)));
  const Ptr<ResourceLogicalLocation> source = ResourceLogicalLocation::Find(location->GetName());
  if (source) logical->AddChild(Symbol(setName), 0, source);
  return logical;
}

}  // namespace

ResourceUserSpace* GetUserSpace() { return sUserSpace; }

void ResourceUserSpace::Initialize() {
  if (sUserSpace == nullptr) sUserSpace = new ResourceUserSpace;
  Ptr<ResourceConcreteLocation> location = ResourceConcreteLocation::Find(Symbol("<CloudUserSpace>/"));
  if (!location) location = ResourceConcreteLocation::Find(Symbol("<User>/"));
  ScopedCriticalSection lock(sUserSpace->mLock);
  sUserSpace->mpLocation = location;
  sUserSpace->ClearCurrentTransfer();
}

void ResourceUserSpace::Shutdown() {
  if (sUserSpace == nullptr) return;
  {
    ScopedCriticalSection lock(sUserSpace->mLock);
    sUserSpace->ClearCurrentTransfer();
    sUserSpace->mpLocation = nullptr;
  }
  delete sUserSpace;
  sUserSpace = nullptr;
}

void ResourceUserSpace::GetLocation(Ptr<ResourceConcreteLocation>& out) {
  ScopedCriticalSection lock(mLock);
  out = mpLocation;
}

bool ResourceUserSpace::IsBusy() {
  ScopedCriticalSection lock(mLock);
  return mbBusy;
}

void ResourceUserSpace::ClearCurrentTransfer() { mbBusy = false; }

void CreateUserDataPatchSet(Ptr<ResourceConcreteLocation> location) {
  if (!location) return;
  MapSpace(location, "User Data", "<User>");
  const Ptr<ResourceLogicalLocation> user = ResourceLogicalLocation::Find(Symbol("<User>"));
  Ptr<ResourceLogicalLocation> master;
  ResourceLogicalLocation::GetMaster(master);
  if (master && user) master->AddChild(Symbol("User"), 10000, user);
}

void CreateTempSpacePatchSet(Ptr<ResourceConcreteLocation> location) {
  if (!location) return;
  MapSpace(location, "Temp Space", "<Temp>");
}

void ResourceSpacesUserStep(const String& projectName) {
  Ptr<ResourceConcreteLocation> location;
  if (PlatformCreateUserLocation(location, Symbol("<User>/"), projectName)) CreateUserDataPatchSet(location);
  Ptr<ResourceConcreteLocation> bound;
  if (ResourceUserSpace* space = GetUserSpace()) space->GetLocation(bound);
  if (!bound) ResourceUserSpace::Initialize();
}

void ResourceSpacesTempStep(const String& projectName) {
  Ptr<ResourceConcreteLocation> location;
  if (PlatformCreateTempLocation(location, Symbol("<Temp>/"), projectName)) CreateTempSpacePatchSet(location);
  Ptr<ResourceConcreteLocation> diskCache;
  PlatformCreateDiskCacheLocation(diskCache, Symbol("<DiskCache>/"), projectName);  // released at once
}
