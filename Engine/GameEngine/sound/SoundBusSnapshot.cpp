// Bus snapshots and snapshot suites (SoundBusSnapshot.h).
#include "sound/SoundBusSnapshot.h"

SoundBusSnapshot::Snapshot& SoundBusSnapshot::Snapshot::operator=(const Snapshot& other) {
  if (this == &other) return *this;
  mBusVolumes = other.mBusVolumes;
  mfFadeTime = other.mfFadeTime;
  return *this;
}

void SoundBusSnapshot::Snapshot::AddRef(int32_t delta) {
  // fetch_add returns the count from before the change, so delta is added again to get the new
  // one: 1 with delta -1 gives 0 and deletes. Nothing may touch the object after that.
  if (mRefCount.fetch_add(delta, std::memory_order_acq_rel) + delta == 0) delete this;
}

int32_t SoundBusSnapshot::Snapshot::SetObjectName(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

int32_t SoundBusSnapshot::SnapshotSuite::SetObjectName(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}
