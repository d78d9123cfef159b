// MovieCaptureInfo: the settings of a movie capture, its frame rate and its
// compressor, kept as a described value (members "mFPS" and "mCType") so that
// they can be stored and edited like any property.
//
// Plain value of its holder; any thread may use its own.
#pragma once

#include <cstdint>

#include "meta/EnumBase.h"
#include "meta/MetaClassDescription.h"

struct MovieCaptureInfo {
  // The compressor, as an enumeration wrapper: "Uncompressed" = 1, "CVID" = 2,
  // "IV32" = 3, "MSVC" = 4, "IV50" = 5.
  struct EnumCompressorType : EnumBase {
    enum : int32_t {
      eUncompressed = 1,
      eCVID = 2,
      eIV32 = 3,
      eMSVC = 4,
      eIV50 = 5,
    };
    int32_t mVal = eUncompressed;
  };

  int32_t mFPS = 30;                               // frames per second
  EnumCompressorType mCType;                       // "Uncompressed" by default
};

template <> struct MetaTypeName<MovieCaptureInfo> { static constexpr MetaName kName{"MovieCaptureInfo"}; };
template <> struct MetaTypeName<MovieCaptureInfo::EnumCompressorType> {
  static constexpr MetaName kName{"MovieCaptureInfo::EnumCompressorType"};
};

// No flags; members "mFPS" (int32) and "mCType"; operation 4, which answers 1.
template <> struct MetaBuilder<MovieCaptureInfo> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
// The wrapper family's description with the five compressors 1 .. 5.
template <> struct MetaBuilder<MovieCaptureInfo::EnumCompressorType> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
