// ResourceUserSpace: the user space object and the space sets that map
// "<User>/" and "<Temp>/" into the location tree.
#include "resources/ResourceUserSpace.h"

#include <vector>

#include "core/ScopedCriticalSection.h"
#include "resources/ResourceDirectory.h"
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

// The user-space locations registered now and the folders of those that are
// folder locations, gathered once per question.
class UserSpaceLocations {
 public:
  UserSpaceLocations() {
    static const char* const kNames[] = {"<CloudUserSpace>/", "<User>/", "<Temp>/", "<DiskCache>/"};
    for (const char* name : kNames) {
      Ptr<ResourceConcreteLocation> space = ResourceConcreteLocation::Find(Symbol(name));
      if (!space) continue;
      if (auto* directory = dynamic_cast<ResourceConcreteLocation_Directory*>(space.get()))
        if (directory->GetDirectory()) mFolders.push_back(directory->GetDirectory()->GetPath());
      mSpaces.push_back(space);
    }
  }
  bool HoldsFolder(const String& path) const {
    const String folder = ResourceDirectory::MakeDirectoryPath(path);
    if (folder.empty()) return false;
    for (const String& space : mFolders)
      if (folder.StartsWith(space)) return true;
    return false;
  }
  bool Holds(ResourceConcreteLocation* location) const {
    if (!location) return false;
    if (location->IsHeldByUserSpace()) return true;
    for (const Ptr<ResourceConcreteLocation>& space : mSpaces)
      if (space.get() == location) return true;
    auto* directory = dynamic_cast<ResourceConcreteLocation_Directory*>(location);
    return directory && directory->GetDirectory() && HoldsFolder(directory->GetDirectory()->GetPath());
  }

 private:
  std::vector<Ptr<ResourceConcreteLocation>> mSpaces;
  std::vector<String> mFolders;  // each in directory spelling, ending with '/'
};

// Depth first in child order, like ResourceLogicalLocation::FindConcreteLocation,
// but a user-space location is not entered.
Ptr<ResourceConcreteLocation> FindOutsideUserSpace(ResourceLogicalLocation* at, const Symbol& name,
                                                   const UserSpaceLocations& user) {
  auto* concrete = dynamic_cast<ResourceConcreteLocation*>(at);
  if (concrete && user.Holds(concrete)) return nullptr;
  const int32_t count = at->GetNumChildren();
  for (int32_t i = 0; i < count; ++i) {
    const ResourceLogicalLocation::ChildEntry child = at->GetChild(i);
    if (!child.mpLocation) continue;
    if (Ptr<ResourceConcreteLocation> found = FindOutsideUserSpace(child.mpLocation.get(), name, user)) return found;
  }
  if (concrete && concrete->HasResource(name)) return Ptr<ResourceConcreteLocation>(concrete);
  return nullptr;
}

}  // namespace

bool ResourceIsUserSpaceFolder(const String& path) { return UserSpaceLocations().HoldsFolder(path); }

bool ResourceIsUserSpaceLocation(ResourceConcreteLocation* location) {
  return location && UserSpaceLocations().Holds(location);
}

Ptr<ResourceConcreteLocation> ResourceLocateGameDataLocation(const Symbol& name) {
  Ptr<ResourceLogicalLocation> master;
  ResourceLogicalLocation::GetMaster(master);
  if (!master) return nullptr;
  return FindOutsideUserSpace(master.get(), name, UserSpaceLocations());
}

ResourceUserSpace* GetUserSpace() { return sUserSpace; }

void ResourceUserSpace::Initialize() {
  if (sUserSpace == nullptr) sUserSpace = new ResourceUserSpace;
  Ptr<ResourceConcreteLocation> location = ResourceConcreteLocation::Find(Symbol("<CloudUserSpace>/"));
  if (!location) location = ResourceConcreteLocation::Find(Symbol("<User>/"));
  ScopedCriticalSection lock(sUserSpace->mLock);
  sUserSpace->mpLocation = location;
  // A transfer still running keeps its record: its job writes to it and
  // completes it.
  if (!sUserSpace->mbBusy) sUserSpace->ClearCurrentTransfer();
}

void ResourceUserSpace::Shutdown() {
  if (sUserSpace == nullptr) return;
  // Every request still known ends with its completion; a running transfer
  // is stopped and waited for, since its job works on the space's record.
  sUserSpace->CancelTransfers(nullptr, String("Shutdown"));
  bool idle = true;
  {
    ScopedCriticalSection lock(sUserSpace->mLock);
    idle = !sUserSpace->mbBusy;
    if (idle) sUserSpace->mpLocation = nullptr;
  }
  if (!idle) return;  // a transfer that would not stop keeps the space alive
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

void ResourceUserSpace::ClearCurrentTransfer() {
  mCurrent.mpCompletion = nullptr;
  mCurrent.mpProgress = nullptr;
  mCurrent.mpUserData = nullptr;
  mCurrent.mpFile = nullptr;
  mCurrent.mpSyncRecord = nullptr;
  mCurrent.mpTransferLocation = nullptr;
  mCurrent.mpUserLocation = nullptr;
  mCurrent.mbDone.store(false, std::memory_order_relaxed);
  mCurrent.mbCancel.store(false, std::memory_order_relaxed);
  mCurrent.mbSucceeded = false;
  mCurrent.mResult = String();
  mbBusy = false;
}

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
