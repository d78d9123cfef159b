// AssetCollection: a set of name masks (extension "acol"): the names that
// belong (include masks), the ones left out (exclude masks) and a filter
// applied first. A bus description carries one to name the assets that play
// on its bus. The collection only stores and serialises the masks; which
// names it selects is decided where it is used.
//
// Ownership: plain value; the change callbacks belong to the collection and
// are never shared by a copy (a copy starts with none).
// Threads: the thread that owns the value.
#pragma once

#include "containers/ContainerDescriptions.h"
#include "containers/DCArray.h"
#include "core/String.h"
#include "handles/Callbacks.h"
#include "meta/CoreTypeDescriptions.h"
#include "meta/MetaClassDescription.h"

class AssetCollection {
 public:
  AssetCollection() = default;                                  // no masks, no callbacks
  AssetCollection(const AssetCollection& other);                // the masks; no callbacks
  AssetCollection& operator=(const AssetCollection& other);     // the masks; own callbacks kept
  ~AssetCollection() = default;

  DCArray<String> mIncludeMasks;                                // masks of names that belong
  DCArray<String> mExcludeMasks;                                // masks of names that are left out
  String mPreFilter;                                            // applied first (member flag 0x20)
  Callbacks mChangeCallbacks;                                   // not described; empty after construction
};

template <> struct MetaTypeName<AssetCollection> { static constexpr MetaName kName{"AssetCollection"}; };

// Described in types/SoundTypeDescriptions.cpp.
// Extension "acol", no flags; members mIncludeMasks, mExcludeMasks, mPreFilter (0x20); no operations.
template <> struct MetaBuilder<AssetCollection> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
