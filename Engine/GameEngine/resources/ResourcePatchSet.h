// ResourcePatchSet: a resource set: a named, prioritised list of mappings,
// each of which puts one location (mSrcLocation, a concrete location or
// another logical location) under one logical location (mDstLocation).
//
// While a set is enabled every mapping whose two locations exist is a live
// child of its destination, attached under the set's name at the set's
// priority, so the set's resources take part in every lookup at that
// priority. Disabling it first unloads every loaded object that came from the
// set and then detaches the mappings. The enabled sets and their priorities
// are mirrored in the game preferences ("Resource Active Sets", and "Resource
// Sticky Sets" for sticky sets) so that they can be restored. After a change
// of the tree, handle records found by name search the tree again, so that
// failed and stale records find their resources where they now are.
//
// Ownership: every set links itself at the tail of one global list when it is
// made and unlinks itself when destroyed; the list owns the sets and
// DestroyAll deletes them at engine shutdown. Ptr<ResourcePatchSet> counts
// references (atomic) but never deletes.
// Threads: main thread. The location operations take the resource-system lock
// themselves; the handle-record walks run under the handle table's locks.
#pragma once

#include <atomic>
#include <cstdint>

#include "containers/DCArray.h"
#include "containers/LinkedList.h"
#include "containers/Map.h"
#include "containers/Set.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "handles/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "resources/ResourceAddress.h"
#include "resources/ResourceConcreteLocation.h"

class ResourcePatchSet;
void PtrRefCountHook(ResourcePatchSet* set, int delta);   // atomic; deletes nothing

class ResourcePatchSet : public ListNode<ResourcePatchSet, 0> {
 public:
  // Bits of the flags word.
  enum Flag : uint32_t {
    eFlag_Enabled = 0x2,     // set by Enable, cleared by Disable
    eFlag_Dynamic = 0x4,     // made by a script at run time
    eFlag_Bootable = 0x8,    // enabled at start-up
    eFlag_Sticky = 0x10,     // its name is also kept in "Resource Sticky Sets"
  };

  // One mapping; described with the two members in this order.
  struct SetData {
    Symbol mSrcLocation;     // name of the location to mount
    Symbol mDstLocation;     // name of the logical location that receives it
  };

  ResourcePatchSet();                                          // empty name, priority 0, flags 0; at the list's tail
  virtual ~ResourcePatchSet();                                 // unlinks
  ResourcePatchSet(const ResourcePatchSet&) = delete;
  ResourcePatchSet& operator=(const ResourcePatchSet&) = delete;
  virtual void Dump();                                         // the name and every mapping to the console

  void SetName(const Symbol& name) { mName = name; }
  const Symbol& GetName() const { return mName; }
  void SetPriority(int32_t priority) { mPriority = priority; }  // takes effect at the next Enable
  int32_t GetPriority() const { return mPriority; }
  uint32_t& GetFlags() { return mFlags; }                      // callers set 0x4, 0x8, 0x10 directly
  bool IsEnabled() const { return (mFlags & eFlag_Enabled) != 0; }
  SetData* AddSetData(const Symbol& source, const Symbol& destination);  // appends; null without memory
  const DCArray<SetData>& GetSetData() const { return mSetData; }        // in the order added

  // Where the set's sources hold a name, whether the set is enabled or not:
  // the first mapping whose source finds it wins.
  Ptr<ResourceConcreteLocation> LocateConcreteLocation(const Symbol& name);  // or null
  void GetResourceAddress(ResourceAddress& out, const Symbol& name);         // the empty address when none

  bool UnloadResources(DCArray<Symbol>* failed);               // false when some stayed loaded (named in failed)
  bool Enable(bool unloadFirst, bool force);                   // true at once when enabled already; false
                                                               // (nothing changed) when a mapping would close a cycle
  bool Disable(bool force, DCArray<Symbol>* failed);           // false (no change) when objects stay loaded

  static Ptr<ResourcePatchSet> Find(const Symbol& name);       // the earliest made set of that name, or null
  static void CollectNames(Set<Symbol>& out, const String* mask);  // names whose decimal text matches; all without mask
  static void CollectAll(Map<Symbol, Ptr<ResourcePatchSet>>& out, const String* mask);  // a later set replaces an earlier
  static void DestroyAll();                                    // engine shutdown: deletes every set

 private:
  friend void PtrRefCountHook(ResourcePatchSet* set, int delta);

  void WritePreferences(bool enabled);                         // mirror this set in the preference keys

  std::atomic<int32_t> mRefCount{0};
  Symbol mName;
  int32_t mPriority = 0;
  uint32_t mFlags = 0;
  DCArray<SetData> mSetData;
};

template <> struct MetaTypeName<ResourcePatchSet::SetData> { static constexpr MetaName kName{"ResourcePatchSet::SetData"}; };
template <> struct MetaBuilder<ResourcePatchSet::SetData> { static void BuildTypeDescription(MetaClassDescription& d); };
