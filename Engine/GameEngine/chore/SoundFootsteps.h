// SoundFootsteps::EnumMaterial: the surface material of a walk-box triangle,
// which selects the footstep sounds. An enumeration wrapper (meta/EnumBase.h):
// scripts, property files and map element names use the value names, which
// are words with capitals, blanks and parentheses ("Concrete (Wet)") and are
// compared exactly. Material maps are ordered by the value.
//
// Plain value; any thread may use its own.
#pragma once

#include <cstdint>

#include "meta/EnumBase.h"
#include "meta/MetaClassDescription.h"

namespace SoundFootsteps {

struct EnumMaterial : EnumBase {
  enum : int32_t {
    eDefault = 1,          // the fallback material everywhere
    eCarpet = 2,
    eConcrete = 3,
    eConcreteWet = 4,
    eDirt = 5,
    eGrass = 6,
    eGrassTall = 7,
    eGravel = 8,
    eLeaves = 9,
    eLinoleum = 10,
    eMetalThick = 11,
    eMetalThin = 12,
    eMud = 13,
    ePuddle = 14,
    eSand = 15,
    eSnow = 16,
    eTileHard = 17,
    eWood = 18,
  };

  constexpr EnumMaterial() = default;                             // "Default"
  constexpr EnumMaterial(int32_t value) : mVal(value) {}          // any value, named or not
  constexpr bool operator<(const EnumMaterial& o) const { return mVal < o.mVal; }   // map order
  constexpr bool operator==(const EnumMaterial& o) const { return mVal == o.mVal; }

  int32_t mVal = eDefault;
};

}  // namespace SoundFootsteps

template <> struct MetaTypeName<SoundFootsteps::EnumMaterial> {
  static constexpr MetaName kName{"SoundFootsteps::EnumMaterial"};
};

// The wrapper family's description with the eighteen values "Default" = 1 ..
// "Wood" = 18.
template <> struct MetaBuilder<SoundFootsteps::EnumMaterial> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
