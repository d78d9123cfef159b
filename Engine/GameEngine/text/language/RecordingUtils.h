// RecordingUtils::EnumRecordingStatus: the production state of a line's voice
// recording, as an enumeration wrapper (stored in LanguageRes, shown to
// scripts and editors by its value names).
//
// A plain value; any thread may use its own.
#pragma once

#include <cstdint>

#include "meta/EnumBase.h"
#include "types/LanguageTypeDescriptions.h"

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
