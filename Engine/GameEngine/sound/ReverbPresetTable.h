// ReverbPresetTable: the 24 named reverb presets that a SoundReverbPreset
// value indexes (0 "Off" to 23 "Underwater"), each in the older interface's
// 20-field reverb record.
//
// The table is constant data built before the program starts; any thread may
// read it.
#pragma once

#include <cstdint>

#include "sound/SoundReverbDefinition.h"

struct ReverbPreset {
  const char* mpName;                               // "Off", "Generic", ...
  LegacyReverbProperties mProperties;
};

namespace ReverbPresetTable {
constexpr int32_t kCount = 24;
const ReverbPreset* Find(int32_t preset);           // null outside 0..23
}  // namespace ReverbPresetTable
