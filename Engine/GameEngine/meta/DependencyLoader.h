// DependencyLoader<1>: the list of resources an object depends on, as a
// chore or a dialog stores it (their mDependencies member).
//
// The value is one owned pointer to a DCArray<String> of resource names, or
// null. It serialises by its own operation (74): a bool "present", then,
// when present, the Symbol of the array's type name and the array. Reading
// binds only to a DCArray<String>; a stream naming another type fails the
// read. Operation 59 deletes the list.
//
// A copy starts empty (two values never own one list); assigning another
// loader leaves this one's list as it is.
// Ownership: the value owns its list and deletes it with itself.
// Threads: the thread that owns the object holding it.
#pragma once

#include "containers/DCArray.h"
#include "core/String.h"
#include "meta/MetaClassDescription.h"

template <int N> class DependencyLoader;

template <>
class DependencyLoader<1> {
 public:
  DependencyLoader() = default;                               // no list
  DependencyLoader(const DependencyLoader&) {}                // starts empty
  DependencyLoader& operator=(const DependencyLoader&) { return *this; }  // keeps its own list
  ~DependencyLoader() { Release(); }

  void Release();                                             // deletes the list
  const DCArray<String>* GetResourceNames() const { return mpResourceNames; }  // null when none
  void SetResourceNames(DCArray<String>* names);              // takes ownership; the old list is deleted

 private:
  DCArray<String>* mpResourceNames = nullptr;
};

template <> struct MetaTypeName<DependencyLoader<1>> { static constexpr MetaName kName{"DependencyLoader<1>"}; };

// Flag 0x100000, no members; ids 74 and 59.
template <> struct MetaBuilder<DependencyLoader<1>> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
