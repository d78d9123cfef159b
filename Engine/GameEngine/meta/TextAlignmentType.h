// TextAlignmentType, EnumHTextAlignmentType and EnumVTextAlignmentType: the
// text alignment values that layout settings and property files store.
//
// TextAlignmentType keeps horizontal and vertical bits in one word; the two
// enumeration wrappers hold one of them each. A TextAlignmentType converts
// into either wrapper (Meta::ConvertFrom): the whole word must be exactly one
// value of that direction, otherwise the wrapper gets "None".
//
// Plain values; any thread may use its own. Descriptions are built by their
// getters like every description.
#pragma once

#include <cstdint>

#include "meta/EnumBase.h"
#include "meta/MetaClassDescription.h"

struct TextAlignmentType {
  enum : int32_t {
    eNone = 0,
    eLeftJustified = 1,
    eCentered = 2,
    eRightJustified = 4,
    eTop = 8,
    eMiddle = 16,
    eBottom = 32,
  };
  int32_t mAlignmentType = eNone;                  // horizontal and vertical bits
};

// "None", "Left Justified", "Centered", "Right Justified" = 0 .. 3.
struct EnumHTextAlignmentType : EnumBase {
  int32_t mVal = 0;
};

// "None", "Top", "Middle", "Bottom" = 0 .. 3.
struct EnumVTextAlignmentType : EnumBase {
  int32_t mVal = 0;
};

template <> struct MetaTypeName<TextAlignmentType> { static constexpr MetaName kName{"TextAlignmentType"}; };
template <> struct MetaTypeName<EnumHTextAlignmentType> { static constexpr MetaName kName{"EnumHTextAlignmentType"}; };
template <> struct MetaTypeName<EnumVTextAlignmentType> { static constexpr MetaName kName{"EnumVTextAlignmentType"}; };

// One member "mAlignmentType" (int32, enumeration of the seven values); its own
// FromString reads a value name.
template <> struct MetaBuilder<TextAlignmentType> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaBuilder<EnumHTextAlignmentType> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaBuilder<EnumVTextAlignmentType> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
