// ResourceUserSpace: the user space object, the space sets and the start-up
// steps that map "<User>/" and "<Temp>/" into the location tree.
#include "resources/ResourceUserSpace.h"

#include "core/ScopedCriticalSection.h"
#include "platform/PlatformFolders.h"
#include "resources/ResourceLogicalLocation.h"
#include "resources/ResourcePatchSet.h"

namespace {

ResourceUserSpace* sUserSpace = nullptr;

// Makes the space set `setName` with its one mapping (the location, by its
// name, under `destination`), makes the logical location `destination` and
// enables the set with both options off, which attaches the location there
// under the set's name at priority 0. The set and the logical location stay
// in their global lists.
void MakeSpaceSet(const Ptr<ResourceConcreteLocation>& location, const char* setName, const char* destination) {
  Ptr<ResourcePatchSet> set(new ResourcePatchSet);
  set->SetName(Symbol(setName));
  set->AddSetData(location->GetName(), Symbol(destination));
  const Ptr<ResourceLogicalLocation> logical(new ResourceLogicalLocation(Symbol(destination)));
  set->Enable(false, false);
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
  MakeSpaceSet(location, "User Data", "<User>");
  const Ptr<ResourceLogicalLocation> user = ResourceLogicalLocation::Find(Symbol("<User>"));
  Ptr<ResourceLogicalLocation> master;
  ResourceLogicalLocation::GetMaster(master);
  if (master && user) master->AddChild(Symbol("User"), 10000, user);
}

void CreateTempSpacePatchSet(Ptr<ResourceConcreteLocation> location) {
  if (!location) return;
  MakeSpaceSet(location, "Temp Space", "<Temp>");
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
