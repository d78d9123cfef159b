#include "simulation/ParticleBucket.h"

bool ParticleBucketDescription::operator==(const ParticleBucketDescription& other) const {
  for (int i = 0; i < 4; ++i) {
    if (mValues[i] != other.mValues[i] || mFlags[i] != other.mFlags[i]) return false;
  }
  return mhResources[0] == other.mhResources[0] && mhResources[1] == other.mhResources[1] &&
         mKeys[0] == other.mKeys[0] && mKeys[1] == other.mKeys[1];
}
