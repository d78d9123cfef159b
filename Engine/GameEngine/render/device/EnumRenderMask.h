// EnumRenderMaskWrite and EnumRenderMaskTest: how a draw writes and tests the
// render mask, as enumeration wrappers (meta/EnumBase.h) so render properties
// name them by value ("eRenderMaskWrite_Set", "eRenderMaskTest_Clear" ...).
//
// Plain values; any thread may use its own.
#pragma once

#include <cstdint>

#include "meta/EnumBase.h"
#include "meta/MetaClassDescription.h"

struct EnumRenderMaskWrite : EnumBase {
  enum : int32_t {
    eRenderMaskWrite_None = 1,
    eRenderMaskWrite_Set = 2,
    eRenderMaskWrite_Clear = 3,
  };
  int32_t mVal = eRenderMaskWrite_None;
};

struct EnumRenderMaskTest : EnumBase {
  enum : int32_t {
    eRenderMaskTest_None = 1,
    eRenderMaskTest_Set = 2,
    eRenderMaskTest_Clear = 3,
  };
  int32_t mVal = eRenderMaskTest_None;
};

template <> struct MetaTypeName<EnumRenderMaskWrite> { static constexpr MetaName kName{"EnumRenderMaskWrite"}; };
template <> struct MetaTypeName<EnumRenderMaskTest> { static constexpr MetaName kName{"EnumRenderMaskTest"}; };

// The wrapper family's description with the values 1 .. 3.
template <> struct MetaBuilder<EnumRenderMaskWrite> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
template <> struct MetaBuilder<EnumRenderMaskTest> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
