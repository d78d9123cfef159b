// ResourceConcreteLocation: a place that really holds resources (a folder, an
// archive, a bundle): the abstract base of the location kinds. It is a
// logical location too (it has a name, may have children and answers every
// logical question, from its children first and then from its own contents)
// and adds the operations on single resources and its own address.
//
// Every concrete location is registered in one global list from the end of
// its base constructor to the start of its destructor, newest first, so it
// can be found by its name (Find) or by its address (FindByAddress: the root
// address of a resource leads back to the location that holds it).
//
// Ownership: locations live until deleted explicitly, normally by
// ResourceLogicalLocation::ShutdownAll. Ptr<ResourceConcreteLocation> counts
// a reference of its own (atomic), separate from the logical one; neither
// deletes at zero.
// Threads: main thread, load workers and stream threads. The list lock
// (re-entrant) guards the list and is held only across the list walks of Find
// and FindByAddress, which call nothing but GetName and GetAddress (which take
// no lock). The searches through children and a kind's own contents run with
// no location lock held, since a bundle location takes handle-table bucket
// locks (lock order: see HandleTable.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/LinkedList.h"
#include "core/DateStamp.h"
#include "resources/DataStream.h"
#include "resources/ResourceLogicalLocation.h"

// What GetResourceInfo fills about one resource; each kind sets the fields it has.
struct ResourceInfo {
  uint64_t mSize = 0;          // bytes
  uint64_t mOffset = 0;        // archives and bundles: where the entry starts in its file
  uint64_t mPreloadSize = 0;   // archives: the entry's preload size
  DateStamp mCreationTime;     // folders: when the file was made (unset elsewhere)
  DateStamp mLastWriteTime;    // folders: when the file was last written (unset elsewhere)
};

// Access flags of a resource and stream access modes.
enum : uint32_t {
  eResourceAccess_Read = 1,   // bit 0: readable / open for reading
  eResourceAccess_Write = 2,  // bit 1: writable / open for writing
};

class ResourceConcreteLocation : public ResourceLogicalLocation, public ListNode<ResourceConcreteLocation, 1> {
 public:
  explicit ResourceConcreteLocation(const Symbol& name);  // registers at the head of the list
  ~ResourceConcreteLocation() override;                   // unregisters

  bool GetResourceAddresses(ResourceAddressMap& out, const String* mask) override;   // children, then own names
  bool GetResourceLocations(ResourceLocationMap& out, const String* mask) override;  // the same, storing this
  bool GetResourceNames(Set<Symbol>& out, const String* mask) override = 0;          // each kind: its own names only
  bool GetResourceNameStrings(Set<String>& out, const String* mask) override;        // own names as stored
  Ptr<ResourceConcreteLocation> FindConcreteLocation(const Symbol& name) override;   // children, then itself

  // The operations on single resources; "name" is the resource name's Symbol.
  virtual ResourceAddress GetAddress() = 0;                                   // what root addresses of its resources are
  virtual bool HasResource(const Symbol& name) = 0;                           // held here
  virtual uint32_t GetResourceAccess(const Symbol& name) = 0;                 // eResourceAccess bits; 0 when absent
  virtual bool SetResourceAccess(const Symbol& name, uint32_t flags) = 0;     // writable when bit 1 is set
  virtual bool MakeResourceWritable(const Symbol& name) = 0;                  // writable
  virtual bool CheckResource(const Symbol& name);                             // false
  virtual bool GetResourceInfo(const Symbol& name, ResourceInfo& info) = 0;   // size and times
  virtual String GetResourceNameString(const Symbol& name) = 0;               // stored name text; empty when absent
  virtual Ptr<DataStream> OpenStream(const Symbol& name, uint32_t mode, uint32_t recreate) = 0;  // null when absent
  virtual bool DeleteResource(const Symbol& name) = 0;                        // gone
  virtual bool CheckResourcePair(const Symbol& first, const Symbol& second);  // false
  virtual Ptr<DataStream> CreateStream(const String& name, uint32_t mode) = 0;  // new or emptied; null when read-only

  Ptr<DataStream> CreateResource(const String& name, uint32_t mode);          // CreateStream, then tell waiting handles
  // An archive or bundle whose file lies in user space is user space too
  // (ResourceIsUserSpaceLocation); its maker marks it.
  void SetHeldByUserSpace(bool held) { mbHeldByUserSpace.store(held, std::memory_order_relaxed); }
  bool IsHeldByUserSpace() const { return mbHeldByUserSpace.load(std::memory_order_relaxed); }
  int32_t GetConcreteRefCount() const { return mConcreteRefCount.load(std::memory_order_relaxed); }

  static Ptr<ResourceConcreteLocation> Find(const Symbol& name);              // newest of that name, or null
  static Ptr<ResourceConcreteLocation> FindByAddress(const ResourceAddress& address);  // newest with that address
  static void SetDefault(const Ptr<ResourceConcreteLocation>& location);      // stores the default location
  static CriticalSection& GetListLock();                                      // the location-list lock

 private:
  friend void PtrRefCountHook(ResourceConcreteLocation* location, int delta);

  std::atomic<int32_t> mConcreteRefCount{0};
  std::atomic<bool> mbHeldByUserSpace{false};
};
