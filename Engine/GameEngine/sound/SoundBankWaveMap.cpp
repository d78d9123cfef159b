// Dialog bank wave maps (SoundBankWaveMap.h).
#include "sound/SoundBankWaveMap.h"

#include <cstdio>

SoundBankWaveMap& SoundBankWaveMap::operator=(const SoundBankWaveMap& other) {
  // The count is left alone because it belongs to the Ptrs on this object, not to the contents.
  if (this != &other) mWaveMap = other.mWaveMap;
  return *this;
}

// The result points into mWaveMap, so it must not be kept past a change of the map.
const SoundBankWaveMapEntry* SoundBankWaveMap::Find(const Symbol& wave) const {
  auto it = mWaveMap.find(wave);
  return it == mWaveMap.end() ? nullptr : &it->second;
}

Symbol SoundBankWaveMap::WaveNameOfLine(uint32_t lineId) {
  // The largest id, 4294967295, needs ten digits, four characters for ".wav" and the end mark: 15
  // of 16.
  char text[16];
  std::snprintf(text, sizeof text, "%u.wav", lineId);
  return Symbol(text);
}

void SoundBankWaveMap::AddRef(int32_t delta) {
  // fetch_add answers the old count, so delta is added again to get the new one: 1 and -1 give 0,
  // and the map goes.
  if (mRefCount.fetch_add(delta, std::memory_order_acq_rel) + delta == 0) delete this;
}

int32_t SoundBankWaveMap::SetObjectName(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
  return eMetaOpResult_Succeeded;
}
