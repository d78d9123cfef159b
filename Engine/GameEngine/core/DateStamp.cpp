/*
 * Holds a calendar time as narrow fields and converts it to and from time_t, file times, struct tm
 * and text. Input from every source ends in SetFromTm, with times in seconds first split into
 * local time by localtime_r. On the way out, ToTm rebuilds a struct tm for mktime, strftime or
 * asctime_r, so results depend on the process's time zone.
 */
#include "core/DateStamp.h"

namespace {
constexpr size_t kFormattedSize = 64;   // strftime output buffer
constexpr size_t kAsctimeSize = 26;     // the asctime text and its terminator
}  // namespace

DateStamp::DateStamp()
    : mSec(0), mMin(0), mHour(0), mMday(0), mMon(0), mYear(0), mWday(0), mYday(0), mIsdst(0) {}

DateStamp::DateStamp(int64_t time) : DateStamp() { SetFromTime64(time); }

DateStamp::DateStamp(const struct tm& calendar) : DateStamp() { SetFromTm(calendar); }

void DateStamp::SetFromTime64(int64_t time) {
  const time_t value = static_cast<time_t>(time);
  struct tm calendar;
  // On failure the fields keep their earlier values, which are all zero when called from a
  // constructor.
  if (localtime_r(&value, &calendar) == nullptr) return;
  SetFromTm(calendar);
}

void DateStamp::SetFromTime32(int32_t time) {
  // Zero and negative times are ignored and leave the stamp as it was.
  if (time > 0) SetFromTime64(time);
}

void DateStamp::SetFromFileTime(uint64_t fileTime) {
  // The integer division drops any fraction of a second.
  const int64_t seconds = static_cast<int64_t>(fileTime / kFileTimeTicksPerSecond);
  SetFromTime64(seconds - kFileTimeEpochOffset);
}

void DateStamp::SetFromTm(const struct tm& calendar) {
  mSec = static_cast<uint8_t>(calendar.tm_sec);
  mMin = static_cast<uint8_t>(calendar.tm_min);
  mHour = static_cast<uint8_t>(calendar.tm_hour);
  mMday = static_cast<uint8_t>(calendar.tm_mday);
  mMon = static_cast<uint8_t>(calendar.tm_mon);
  // tm_year counts from 1900, so 2024 is stored as 124 and a byte reaches 2155.
  mYear = static_cast<uint8_t>(calendar.tm_year);
  mWday = static_cast<uint8_t>(calendar.tm_wday);
  // The day of the year goes up to 365, too large for a byte.
  mYday = static_cast<uint16_t>(calendar.tm_yday);
  mIsdst = static_cast<uint8_t>(calendar.tm_isdst);
}

void DateStamp::SetToNow() { SetFromTime64(static_cast<int64_t>(time(nullptr))); }

void DateStamp::ToTm(struct tm* calendar) const {
  *calendar = tm{};
  calendar->tm_sec = mSec;
  calendar->tm_min = mMin;
  calendar->tm_hour = mHour;
  calendar->tm_mday = mMday;
  calendar->tm_mon = mMon;
  calendar->tm_year = mYear;
  calendar->tm_wday = mWday;
  calendar->tm_yday = mYday;
  // The flag was stored as its low byte: widen it with its sign, so that -1
  // ("unknown", let mktime decide) comes back as -1 rather than 255.
  calendar->tm_isdst = static_cast<int8_t>(mIsdst);
}

int64_t DateStamp::ToTime() const {
  struct tm calendar;
  ToTm(&calendar);
  // mktime may normalise its argument, which here is a local copy, so the stamp itself does not
  // change.
  return static_cast<int64_t>(mktime(&calendar));
}

// Without the test, all-zero fields would reach mktime as day 0 of January 1900, that is 31
// December 1899.
int64_t DateStamp::ToTimeOrZero() const { return IsSet() ? ToTime() : 0; }

double DateStamp::GetSecondsSince(const DateStamp& other) const {
  // Negative when the other stamp is later.
  return static_cast<double>(ToTime() - other.ToTime());
}

// Compares stored fields, not moments: stamps that differ only in the daylight-saving flag are
// unequal.
bool DateStamp::Equals(const DateStamp& other) const {
  return mSec == other.mSec && mMin == other.mMin && mHour == other.mHour &&
         mMday == other.mMday && mMon == other.mMon && mYear == other.mYear &&
         mWday == other.mWday && mYday == other.mYday && mIsdst == other.mIsdst;
}

String DateStamp::ToString(const char* format) const {
  if (!IsSet()) return String();
  struct tm calendar;
  ToTm(&calendar);
  String text;
  if (format != nullptr) {
    char buffer[kFormattedSize];
    // strftime answers 0 when the text does not fit; the buffer is then unusable.
    if (strftime(buffer, sizeof(buffer), format, &calendar) == 0) buffer[0] = '\0';
    text = buffer;
  } else {
    char buffer[kAsctimeSize];
    if (asctime_r(&calendar, buffer) == nullptr) return String();
    text = buffer;
  }
  // asctime_r ends its text with a newline, so the default form needs this trim.
  text.Trim();
  return text;
}
