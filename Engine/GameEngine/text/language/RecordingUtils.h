// RecordingUtils::EnumRecordingStatus: the production state of a line's voice
// recording, as an enumeration wrapper (stored in LanguageRes, shown to
// scripts and editors by its value names).
//
// A plain value; any thread may use its own.
#pragma once

#include <cstdint>

#include "meta/EnumBase.h"
#include "meta/MetaClassDescription.h"

namespace RecordingUtils {

struct EnumRecordingStatus : EnumBase {
  enum : int32_t {
    eNotRecorded = 0,                               // "Not Recorded"
    eSentToStudio = 1,                              // "Sent To Studio"
    eRecorded = 2,                                  // "Recorded"
    eDelivered = 3,                                 // "Delivered"
  };
  int32_t mVal = eNotRecorded;
};

}  // namespace RecordingUtils

template <> struct MetaTypeName<RecordingUtils::EnumRecordingStatus> {
  static constexpr MetaName kName{"RecordingUtils::EnumRecordingStatus"};
};

// An enumeration wrapper: "Not Recorded" 0, "Sent To Studio" 1, "Recorded" 2,
// "Delivered" 3. Built in types/LanguageTypeDescriptions.cpp.
template <> struct MetaBuilder<RecordingUtils::EnumRecordingStatus> {
  static void BuildTypeDescription(MetaClassDescription& d);
};
