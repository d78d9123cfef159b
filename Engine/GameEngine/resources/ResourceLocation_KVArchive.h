// ResourceLocation_KVArchive: the concrete resource location that serves the
// resources of one archive file (KVArchive2) to the resource system. It is
// read-only: nothing can be created, written, deleted or made writable in it.
//
// With the cache-in-memory flag, LoadIntoMemory makes the archive's container
// read its chunks from a full in-memory copy of the file, and ReleaseMemory
// goes back to the file.
//
// Ownership: made by CreateArchiveLocation and, like every location, deleted
// explicitly (normally by ResourceLogicalLocation::ShutdownAll); it owns and
// frees its archive.
// Threads: lookups and opens on any thread (the main thread, load workers,
// stream threads); name listing shares the archive's name-page cache under
// the archive's lock.
#pragma once

#include "resources/KVArchive2.h"
#include "resources/ResourceConcreteLocation.h"

class ResourceLocation_KVArchive : public ResourceConcreteLocation {
 public:
  ResourceLocation_KVArchive(const Symbol& name, KVArchive2* archive, bool cacheInMemory);  // takes the archive
  ~ResourceLocation_KVArchive() override;                                                    // frees it

  void LoadIntoMemory() override;                                                    // children, then the file into memory (with the flag)
  void ReleaseMemory() override;                                                     // children, then back to the file (with the flag)
  bool GetResourceNames(Set<Symbol>& out, const String* mask) override;              // CRCs; names read only for a mask
  bool GetResourceNameStrings(Set<String>& out, const String* mask) override;        // stored names
  ResourceAddress GetAddress() override;                                             // the archive's "kvarch" address
  bool HasResource(const Symbol& name) override;                                     // an entry exists
  uint32_t GetResourceAccess(const Symbol& name) override;                           // 1 (read) or 0
  bool SetResourceAccess(const Symbol& name, uint32_t flags) override { return false; }
  bool MakeResourceWritable(const Symbol& name) override { return false; }
  bool CheckResource(const Symbol& name) override { return false; }
  bool GetResourceInfo(const Symbol& name, ResourceInfo& info) override;             // size, offset, preload size
  String GetResourceNameString(const Symbol& name) override;                         // stored name
  Ptr<DataStream> OpenStream(const Symbol& name, uint32_t mode, uint32_t recreate) override;  // null when writing is asked
  bool DeleteResource(const Symbol& name) override { return false; }
  bool CheckResourcePair(const Symbol& first, const Symbol& second) override { return false; }
  Ptr<DataStream> CreateStream(const String& name, uint32_t mode) override { return nullptr; }

  KVArchive2* GetArchive() const { return mpArchive; }
  bool IsCachedInMemory() const { return mbCacheInMemory; }

 private:
  KVArchive2* mpArchive;
  bool mbCacheInMemory;
};

// The concrete location of that name when one exists (unchanged); otherwise a
// new archive location over `file`, or null when `file` is not a valid archive.
Ptr<ResourceConcreteLocation> CreateArchiveLocation(const Symbol& name, const Ptr<DataStream>& file, bool cacheInMemory);
