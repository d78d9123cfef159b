// Bus descriptions and bus holders (SoundBusSystem.h).
#include "sound/SoundBusSystem.h"

#include "core/Crc.h"
#include "meta/MetaSerialize.h"
#include "meta/SerializedVersionInfo.h"

// --- BusDescription ----------------------------------------------------------------------------

bool SoundBusSystem::BusDescription::operator==(const BusDescription& o) const {
  // The floats are compared exactly, so a NaN makes a bus unequal even to itself. The equal child
  // counts checked here let the loop below walk both maps while testing only one end.
  if (fVolumedB != o.fVolumedB || fReverbWetLeveldB != o.fReverbWetLeveldB ||
      fLowPassFrequencyCutoff != o.fLowPassFrequencyCutoff || fHighPassFrequencyCutoff != o.fHighPassFrequencyCutoff ||
      bEnableLowPass != o.bEnableLowPass || bEnableHighPass != o.bEnableHighPass ||
      children.size() != o.children.size()) {
    return false;
  }
  for (auto a = children.begin(), b = o.children.begin(); a != children.end(); ++a, ++b) {
    // Comparing the child buses calls this operator again, so the whole tree below is compared and
    // the first difference ends it.
    if (a->first != b->first || a->second != b->second) return false;
  }
  return true;
}

int32_t SoundBusSystem::BusDescription::Serialize(void* pObj, MetaClassDescription* d, MetaMemberDescription* m,
                                                  void* pStream) {
  // Each nested bus passes through here once: the depth is the nesting of
  // the bus being read or written on this thread.
  static thread_local int32_t sDepth = 0;
  // Depths 0 to 127 pass, so 128 buses may be nested and the next one fails. The refusal comes
  // before the increment, which keeps the count balanced for the calls still unwinding.
  if (sDepth >= kMaxDepth) return eMetaOpResult_Failed;
  ++sDepth;
  const int32_t result = Meta::SerializeMembers(pObj, d, m, pStream);
  --sDepth;
  return result;
}

// --- BusHolder ---------------------------------------------------------------------------------

SoundBusSystem::BusHolder::BusHolder(const BusHolder& other) : masterBus(other.masterBus), assetMap(other.assetMap) {}

SoundBusSystem::BusHolder& SoundBusSystem::BusHolder::operator=(const BusHolder& other) {
  if (this == &other) return *this;
  masterBus = other.masterBus;
  // mRefCount stays out of the assignment: it counts the Ptrs on this object, and those do not
  // change with its contents.
  assetMap = other.assetMap;
  return *this;
}

bool SoundBusSystem::BusHolder::operator==(const BusHolder& o) const {
  if (assetMap.size() != o.assetMap.size()) return false;
  for (auto a = assetMap.begin(), b = o.assetMap.begin(); a != assetMap.end(); ++a, ++b) {
    if (a->first != b->first || a->second != b->second) return false;
  }
  // The tree comes last because its comparison is recursive; differing maps have already answered
  // by then.
  return masterBus == o.masterBus;
}

void SoundBusSystem::BusHolder::AddRef(int32_t delta) {
  if (mRefCount.fetch_add(delta, std::memory_order_acq_rel) + delta == 0) delete this;
}

int32_t SoundBusSystem::BusHolder::SetObjectName(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}

int32_t SoundBusSystem::BusHolder::GetVersionInfo(void* pObj, MetaClassDescription* d, MetaMemberDescription* m,
                                                  void* pInfo) {
  SerializedVersionInfo* info = static_cast<SerializedVersionInfo*>(pInfo);
  if (!info) return eMetaOpResult_Failed;
  // The derived computation writes through the same pointer and may stop half way, so the record
  // is kept here to be put back on failure.
  const SerializedVersionInfo before = *info;
  if (Meta::ComputeVersionInfo(pObj, d, m, pInfo) != eMetaOpResult_Succeeded) {
    *info = before;
    return eMetaOpResult_Failed;
  }
  const uint8_t one = 1;
  info->mVersionCrc = CRC32(info->mVersionCrc, &one, 1);
  return eMetaOpResult_Succeeded;
}
