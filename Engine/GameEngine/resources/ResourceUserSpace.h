// ResourceUserSpace and the resource spaces: the per-user writable areas that
// start-up maps into the location tree. The platform makes the concrete
// locations "<User>/" (the user's data folder) and "<Temp>/" (scratch files)
// when the engine asks for them with the preferences' project name
// (GameEngine::InitializeUserLocation and InitializeTempLocations);
// the set "User Data" puts "<User>/" under the logical location "<User>",
// which the master "<>" holds under the key "User" at priority 10000, and the
// set "Temp Space" puts "<Temp>/" under "<Temp>" (not attached to the master).
// "<DiskCache>/" gets no logical location; "<CloudUserSpace>/" is made by the
// cloud service where there is one.
//
// The user space remembers which location holds the user's files: the one
// registered as "<CloudUserSpace>/" when there is one, else "<User>/".
// (The queue of cloud file transfers that it also owns comes with the
// transfers themselves.)
//
// Ownership: one user space, made by Initialize and freed by Shutdown; the
// logical locations made here live in the global location list.
// Threads: Initialize, Shutdown and the space sets run on the main thread;
// GetLocation may be called from any thread (the space's own lock guards the
// location, independent of the resource-system lock).
#pragma once

#include "core/CriticalSection.h"
#include "core/String.h"
#include "handles/Ptr.h"
#include "resources/ResourceConcreteLocation.h"

class ResourceUserSpace {
 public:
  static void Initialize();                                  // makes the space once; binds its location again
  static void Shutdown();                                    // frees the space

  void GetLocation(Ptr<ResourceConcreteLocation>& out);      // counted copy; null when none
  bool IsBusy();                                             // a transfer is under way

 private:
  ResourceUserSpace() = default;
  ~ResourceUserSpace() = default;
  void ClearCurrentTransfer();                               // nothing under way

  CriticalSection mLock;
  bool mbBusy = false;
  Ptr<ResourceConcreteLocation> mpLocation;
};

ResourceUserSpace* GetUserSpace();                            // null before Initialize and after Shutdown

// The space sets: each takes the concrete location ("<User>/" or "<Temp>/")
// and maps it into its logical location.
void CreateUserDataPatchSet(Ptr<ResourceConcreteLocation> location);
void CreateTempSpacePatchSet(Ptr<ResourceConcreteLocation> location);

// User space: the spaces' concrete locations ("<CloudUserSpace>/", "<User>/",
// "<Temp>/", "<DiskCache>/"), every folder location over a folder inside one
// of their folders, and every archive or bundle location whose file lies in
// user space. Players and downloads write there (save games, preferences,
// synchronised files), so no script is ever loaded from it: script lookups
// use ResourceLocateGameDataLocation, which passes user space by.
bool ResourceIsUserSpaceFolder(const String& path);                   // the folder (any spelling) is inside a space's folder
bool ResourceIsUserSpaceLocation(ResourceConcreteLocation* location);  // as above; false for null
// The master's lookup of a resource (highest priority first, as
// ResourceLogicalLocation::LocateConcreteLocation) skipping user-space
// locations and everything attached below them; null when none holds it.
Ptr<ResourceConcreteLocation> ResourceLocateGameDataLocation(const Symbol& name);
