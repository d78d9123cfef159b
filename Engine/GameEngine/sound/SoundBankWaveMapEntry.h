// SoundBankWaveMapEntry: one wave of a dialog sound bank's wave map, its
// length and its file name. The wave map (SoundBankWaveMap.h) keys these
// entries by the wave name Symbol; the record is serialised member by member.
//
// Plain value; any thread may use its own.
#pragma once

#include "core/String.h"
#include "meta/MetaClassDescription.h"

struct SoundBankWaveMapEntry {
  SoundBankWaveMapEntry() = default;                            // length 0, empty file name
  SoundBankWaveMapEntry(float lengthSeconds, const String& fileName)
      : fLengthSeconds(lengthSeconds), strFileName(fileName) {}

  bool operator==(const SoundBankWaveMapEntry& other) const {
    return fLengthSeconds == other.fLengthSeconds && strFileName == other.strFileName;
  }

  float fLengthSeconds = 0.0f;                     // length of the wave in seconds (filled when read)
  String strFileName;                              // the wave's file name
};

template <> struct MetaTypeName<SoundBankWaveMapEntry> { static constexpr MetaName kName{"SoundBankWaveMapEntry"}; };

// No flags, no extension; members "fLengthSeconds" (float), "strFileName" (String).
template <> struct MetaBuilder<SoundBankWaveMapEntry> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
