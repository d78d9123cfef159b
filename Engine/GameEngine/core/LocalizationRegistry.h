// LocalizationRegistry: gives the names of localisation flags (such as the
// language names of a project) small indices, 0 to 23, so that a set of them
// fits in the bits of one 32-bit word (index i is bit i + 8 of a flag set; the
// low eight bits hold something else).
//
// Two maps hold the same pairs, name to index and index to name; each name has
// one index and each index one name. A new name takes the lowest free index.
// The registry is a resource type (extension "locreg"); one shared registry
// lives in "MasterLocalizationRegistry.locreg", and each language database
// holds one of its own.
//
// Ownership: a plain value; the owner keeps it (a language database, or the
// object cache for a loaded registry).
// Threads: one thread at a time. Nothing here locks or throws.
#pragma once

#include <cstdint>

#include "containers/ContainerDescriptions.h"
#include "containers/Map.h"
#include "containers/Set.h"
#include "core/String.h"
#include "core/Symbol.h"
#include "handles/Handle.h"
#include "meta/MetaClassDescription.h"

class LocalizationRegistry {
 public:
  static constexpr int32_t kFirstIndex = 0;                 // the lowest flag index
  static constexpr int32_t kLastIndex = 23;                 // the highest flag index (24 in all)

  int32_t FindFlagIndex(const Symbol& name) const;           // the name's index, or -1
  Symbol GetFlagName(int32_t index) const;                   // the index's name, or the empty Symbol
  bool HasFlag(const Symbol& name) const;                    // the name is registered
  int32_t AddFlag(const Symbol& name);                       // its index: a new name the lowest free one, -1 when all are taken
  void RemoveFlag(int32_t index);                            // frees the index; a free index changes nothing
  void Clear();                                              // empties both maps
  bool Merge(const Set<Symbol>& names, bool& added);         // AddFlag for each new name; false when one got -1
  void CollectFlagNames(Set<Symbol>& names) const;           // inserts every registered name

  Map<Symbol, int32_t> mFlagIndexMap;                       // name to index
  Map<int32_t, Symbol> mFlagIndexMapReverse;                // index to name
};

// The name of the shared registry, "MasterLocalizationRegistry.locreg".
extern const String gMasterLocalizationRegistryName;

// A handle to the shared registry's resource address (not loaded by this call).
Handle<LocalizationRegistry> GetMasterLocalizationRegistry();

template <> struct MetaTypeName<LocalizationRegistry> { static constexpr MetaName kName{"LocalizationRegistry"}; };

// Extension "locreg"; members mFlagIndexMap, mFlagIndexMapReverse.
template <> struct MetaBuilder<LocalizationRegistry> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
