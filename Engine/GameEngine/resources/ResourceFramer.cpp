// ResourceFramer: the data-folder set and the start-up assembly.
#include "resources/ResourceFramer.h"

#include "resources/ResourceLogicalLocation.h"

namespace {
ResourceFramer* sFramer = nullptr;
}  // namespace

void ResourceFramer::Initialize() {
  if (sFramer == nullptr) sFramer = new ResourceFramer;
}

void ResourceFramer::Shutdown() {
  delete sFramer;
  sFramer = nullptr;
}

ResourceFramer* ResourceFramer::Get() { return sFramer; }

bool ResourceFramer::AddDirectory(ResourceDirectory* directory) {
  if (directory == nullptr) return false;
  return mDirectories.insert(Ptr<ResourceDirectory>(directory)).second;
}

bool ResourceFramer::RunStartupScripts() {
  // Provisional: the assembly that the start-up scripts would make (see the header).
  if (mDirectories.empty()) return true;
  Ptr<ResourceLogicalLocation> project = ResourceLogicalLocation::Find(Symbol("<Project>"));
  if (!project) {
    project = Ptr<ResourceLogicalLocation>(new ResourceLogicalLocation(Symbol("<Project>")));
    Ptr<ResourceLogicalLocation> master;
    ResourceLogicalLocation::GetMaster(master);
    if (master) master->AddChild(Symbol("Project"), 0, project);
  }
  for (const Ptr<ResourceDirectory>& directory : mDirectories) {
    const Symbol name(directory->GetPath());
    const Ptr<ResourceConcreteLocation> location = ResourceConcreteLocation_Directory::FindOrCreate(name, directory.get());
    if (location) project->AddChild(name, 0, Ptr<ResourceLogicalLocation>(location.get()));
  }
  return true;
}
