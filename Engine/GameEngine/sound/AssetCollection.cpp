// Asset collections (AssetCollection.h).
#include "sound/AssetCollection.h"

// A member added to the class is copied only if it is named both here and in the assignment below,
// which leave mChangeCallbacks out.
AssetCollection::AssetCollection(const AssetCollection& other)
    : mIncludeMasks(other.mIncludeMasks), mExcludeMasks(other.mExcludeMasks), mPreFilter(other.mPreFilter) {}

AssetCollection& AssetCollection::operator=(const AssetCollection& other) {
  if (this == &other) return *this;
  mIncludeMasks = other.mIncludeMasks;
  mExcludeMasks = other.mExcludeMasks;
  mPreFilter = other.mPreFilter;
  return *this;
}
