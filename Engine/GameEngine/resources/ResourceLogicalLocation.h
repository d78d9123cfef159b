// ResourceLogicalLocation: a named node of the tree through which every
// resource name is looked up. It holds no resources itself, only an ordered
// list of child locations with priorities, and answers every question by
// asking its children, highest priority first (equal priorities in the order
// they were attached). Concrete locations (folders, archives, bundles) derive
// from it and are the leaves that answer from their own contents. The root is
// the master location "<>", reached through the static master operations.
//
// Ownership: every location is linked into one global list from construction
// to destruction and is found there by name; ShutdownAll deletes them all at
// engine shutdown. Ptr<ResourceLogicalLocation> counts references (atomic)
// but reaching zero deletes nothing. Child entries hold counted references,
// so a location deleted before shutdown must first be detached from every
// location it is a child of.
// Threads: lookups run on the main thread and the load workers. Every change
// of a child list and of the global list runs under the resource-system lock
// (re-entrant). A walk copies the child list under that lock and asks the
// children with no lock held: asking a bundle location reaches its bundle
// through the handle table, whose bucket locks are never taken under the
// system lock (lock order: see HandleTable.h). So children may be attached or
// removed while other threads walk; a walk already under way may still ask a
// child that was just removed, which is why locations are deleted only at
// shutdown (ShutdownAll), when no lookup runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "containers/LinkedList.h"
#include "containers/Map.h"
#include "containers/Set.h"
#include "core/CriticalSection.h"
#include "core/StdAllocator.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "handles/Ptr.h"
#include "resources/ResourceAddress.h"

class ResourceLogicalLocation;
class ResourceConcreteLocation;
void PtrRefCountHook(ResourceLogicalLocation* location, int delta);   // atomic; deletes nothing
void PtrRefCountHook(ResourceConcreteLocation* location, int delta);  // atomic; deletes nothing

using ResourceAddressMap = Map<Symbol, ResourceAddress>;
using ResourceLocationMap = Map<Symbol, Ptr<ResourceConcreteLocation>>;

class ResourceLogicalLocation : public ListNode<ResourceLogicalLocation, 0> {
 public:
  // One attached child; a copy keeps the child counted.
  struct ChildEntry {
    Symbol mKey;                                // the name it was attached under
    int32_t mPriority = 0;                      // higher comes first
    Ptr<ResourceLogicalLocation> mpLocation;    // the child, possibly concrete
  };

  explicit ResourceLogicalLocation(const Symbol& name);  // no children; linked at the head of the global list
  virtual ~ResourceLogicalLocation();                     // unlinks; releases what children are left

  // Forwarding operations: each asks the children in child order.
  virtual void LoadIntoMemory();                                                    // every child
  virtual void ReleaseMemory();                                                     // every child
  virtual bool GetResourceAddresses(ResourceAddressMap& out, const String* mask);   // true when every child was
  virtual bool GetResourceLocations(ResourceLocationMap& out, const String* mask);  // the same rule
  virtual bool GetResourceNames(Set<Symbol>& out, const String* mask);              // the same rule
  virtual bool GetResourceNameStrings(Set<String>& out, const String* mask);        // the same rule
  virtual ResourceAddress GetResourceAddress(const Symbol& name);                   // child address in the finder
  virtual Ptr<ResourceConcreteLocation> FindConcreteLocation(const Symbol& name);   // first child that answers

  const Symbol& GetName() const { return mName; }
  int32_t GetRefCount() const { return mRefCount.load(std::memory_order_relaxed); }
  int32_t GetNumChildren() const;                                         // attached entries
  ChildEntry GetChild(int32_t index) const;                               // in child order; empty when out of range

  void AddChild(const Symbol& key, int32_t priority, const Ptr<ResourceLogicalLocation>& location);
  void RemoveChild(const Symbol& key, const Ptr<ResourceLogicalLocation>& location);  // first match only
  void RemoveAllChildren();                                                // first to last

  // Attachments about to be made, as (parent, child) pairs.
  using Attachment = std::pair<const ResourceLogicalLocation*, const ResourceLogicalLocation*>;
  using AttachmentArray = std::vector<Attachment, StdAllocator<Attachment>>;
  // Whether attaching child below parent would make a location its own
  // descendant, through the children attached now and the pending ones.
  static bool WouldCloseCycle(const ResourceLogicalLocation* parent, const ResourceLogicalLocation* child,
                              const AttachmentArray& pending);

  static Ptr<ResourceLogicalLocation> Find(const Symbol& name);           // newest of that name, or null
  static void ShutdownAll();                                               // empties every child list, then deletes all
  static CriticalSection& GetSystemLock();                                 // the resource-system lock

  // The master location "<>" and the locked operations on it.
  static void CreateMaster();                                              // once; a second call keeps the first
  static void ForgetMaster();                                              // drops the pointer, deletes nothing
  static void GetMaster(Ptr<ResourceLogicalLocation>& out);                // null before CreateMaster
  static void LocateConcreteLocation(const Symbol& name, Ptr<ResourceConcreteLocation>& out);
  static bool ResourceExists(const Symbol& name);                          // a location holds it
  static bool GetAllResourceNames(Set<Symbol>& out, const String& mask);   // always true
  static bool GetAllResourceNameStrings(Set<String>& out, const String& mask);  // always true

 protected:
  // Child entries in child order; read by derived kinds under the system lock.
  using ChildArray = std::vector<ChildEntry, StdAllocator<ChildEntry>>;
  ChildArray mChildren;

  // A copy of the child list taken under the system lock, to be walked with
  // no lock held. Small lists live on the stack.
  class ChildSnapshot {
   public:
    explicit ChildSnapshot(const ResourceLogicalLocation& location);
    const ChildEntry* begin() const { return mpFirst; }
    const ChildEntry* end() const { return mpFirst + mCount; }

   private:
    static constexpr size_t kInline = 8;
    ChildEntry mInline[kInline];
    ChildArray mOverflow;
    const ChildEntry* mpFirst = mInline;
    size_t mCount = 0;
  };

 private:
  friend void PtrRefCountHook(ResourceLogicalLocation* location, int delta);

  std::atomic<int32_t> mRefCount{0};
  const Symbol mName;
};
