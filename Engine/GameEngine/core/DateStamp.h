// DateStamp: a broken-down local calendar time, each field of the standard
// calendar record narrowed to its member's width (event logs and file listings
// fill it). mYear is years since 1900 in one byte, so the years 1900 to 2155
// are representable; a stamp whose mYear is 0 counts as unset.
//
// Ownership: a plain value. Threads: any thread; conversions use the
// reentrant forms of the C library's time functions. Nothing here allocates
// (except ToString's String) or throws. A time value that local time cannot
// represent leaves the stamp unchanged.
#pragma once

#include <cstdint>
#include <ctime>

#include "core/String.h"

class DateStamp {
 public:
  static constexpr uint64_t kFileTimeTicksPerSecond = 10000000ull;     // 100-ns units
  static constexpr int64_t kFileTimeEpochOffset = 11644473600ll;       // seconds 1601 -> 1970

  DateStamp();                                      // every field 0 (unset)
  explicit DateStamp(int64_t time);                 // local time of seconds since 1970 UTC
  explicit DateStamp(const struct tm& calendar);    // field by field

  void SetFromTime64(int64_t time);                 // local time of seconds since 1970 UTC
  void SetFromTime32(int32_t time);                 // the same for a value above 0; else unchanged
  void SetFromFileTime(uint64_t fileTime);          // 100-ns intervals since 1601-01-01 UTC
  void SetFromTm(const struct tm& calendar);        // field by field, narrowed
  void SetToNow();                                  // the current local time

  void ToTm(struct tm* calendar) const;             // field by field, widened
  int64_t ToTime() const;                           // seconds since 1970 through mktime
  int64_t ToTimeOrZero() const;                     // the same, 0 for an unset stamp
  double GetSecondsSince(const DateStamp& other) const;  // this time minus the other's
  bool IsSet() const { return mYear != 0; }         // false for an unset stamp
  bool Equals(const DateStamp& other) const;        // all nine members equal
  String ToString(const char* format) const;        // strftime text, or asctime text without a format

  uint8_t mSec;                                     // seconds, 0-60
  uint8_t mMin;                                     // minutes, 0-59
  uint8_t mHour;                                    // hours, 0-23
  uint8_t mMday;                                    // day of the month, 1-31
  uint8_t mMon;                                     // month, 0-11
  uint8_t mYear;                                    // years since 1900
  uint8_t mWday;                                    // day of the week, 0 = Sunday
  uint16_t mYday;                                   // day of the year, 0-365
  uint8_t mIsdst;                                   // daylight-saving flag; -1 is stored as 255
};
