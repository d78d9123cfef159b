// ResourceConcreteLocation_Bundle: the concrete location through which a
// resource bundle serves its entries. Its address is the "bundle" container
// address of the bundle file, so every entry address leads back to it.
//
// The location keeps no pointer to its bundle: every operation (except the
// destructor and GetAddress) first takes a locked handle to the bundle through
// the bundle's address, loading the bundle when it is not in memory and its
// record allows a load on demand; without a bundle the operation answers false,
// 0, nothing or null. Entries are read only; they are written by saving the
// bundle.
//
// Ownership: made by the bundle's attach operation (or found there by name);
// like every location it lives until ResourceLogicalLocation::ShutdownAll.
// Threads: any thread that searches the location tree. Loading belongs to the
// main thread: there a bundle that is not in memory is loaded on demand;
// elsewhere only a bundle already in memory serves, and without one the
// operation answers as if there were no bundle. Every operation reaches the
// bundle through the handle table (bucket locks), so the location tree asks
// this location with no location lock held (lock order: see HandleTable.h).
#pragma once

#include "handles/Handle.h"
#include "resources/ResourceAddress.h"
#include "resources/ResourceConcreteLocation.h"

class ResourceBundle;

class ResourceConcreteLocation_Bundle : public ResourceConcreteLocation {
 public:
  ResourceConcreteLocation_Bundle(const Symbol& name, const ResourceAddress& bundleAddress);
  ~ResourceConcreteLocation_Bundle() override;

  bool GetResourceNames(Set<Symbol>& out, const String* mask) override;  // all, or "*.<ext>" by type
  ResourceAddress GetAddress() override;                                 // the container address
  bool HasResource(const Symbol& name) override;                         // an entry exists
  uint32_t GetResourceAccess(const Symbol& name) override;               // 3 for an entry, else 0
  bool SetResourceAccess(const Symbol& name, uint32_t flags) override { return false; }
  bool MakeResourceWritable(const Symbol& name) override { return false; }  // entries are written by a bundle save
  bool CheckResource(const Symbol& name) override { return false; }
  bool GetResourceInfo(const Symbol& name, ResourceInfo& info) override; // the file's record, cut to the entry
  String GetResourceNameString(const Symbol& name) override;             // stored name text (15 characters at most)
  Ptr<DataStream> OpenStream(const Symbol& name, uint32_t mode, uint32_t recreate) override;  // read mode only
  bool DeleteResource(const Symbol& name) override;                      // ResourceBundle::RemoveResource
  bool CheckResourcePair(const Symbol& first, const Symbol& second) override { return false; }
  Ptr<DataStream> CreateStream(const String& name, uint32_t mode) override { return nullptr; }

  const ResourceAddress& GetBundleAddress() const { return mBundleAddress; }

 private:
  // The bundle locked for one operation; mpBundle null when there is none.
  struct LockedBundle {
    HandleLock<ResourceBundle> mLock;
    ResourceBundle* mpBundle = nullptr;
  };
  LockedBundle LockBundle();                          // loaded on demand on the main thread only

  ResourceAddress mBundleAddress;                     // the bundle resource
  ResourceAddress mContainerAddress;                  // its "bundle" container
};
