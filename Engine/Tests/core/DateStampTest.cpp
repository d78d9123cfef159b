/*
 * Checks DateStamp's conversions between Unix times, file times, calendar records and text. Since
 * stamps hold local calendar fields, the results depend on the process's time zone, so the fixture
 * sets UTC before each test and puts the old setting back afterwards. The zone is process-wide
 * state, so these tests must not run alongside other threads that read or change the environment.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "core/DateStamp.h"

namespace {

// Runs each test in a fixed time zone and restores the process's zone after.
class DateStampTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* zone = getenv("TZ");
    mHadZone = zone != nullptr;
    // Copied, because the text returned by getenv may be overwritten or become invalid once setenv
    // runs.
    if (mHadZone) mOldZone = zone;
    UseZone("UTC");
  }
  void TearDown() override {
    // An unset TZ differs from an empty one, so a variable that did not exist has to be removed
    // rather than set to "".
    if (mHadZone) setenv("TZ", mOldZone.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  static void UseZone(const char* zone) {
    setenv("TZ", zone, 1);
    // Makes the C library read the changed variable; without it, some conversions may go on using
    // the previous zone.
    tzset();
  }

 private:
  bool mHadZone = false;
  std::string mOldZone;
};

// Follows struct tm: months and days of the year count from 0, years from 1900, weekdays from
// Sunday = 0. The order matters, as the tables fill it by position.
struct Fields {
  int sec, min, hour, mday, mon, year, wday, yday, isdst;
};

void ExpectFields(const DateStamp& s, const Fields& f, const char* what) {
  EXPECT_EQ(s.mSec, f.sec) << what;
  EXPECT_EQ(s.mMin, f.min) << what;
  EXPECT_EQ(s.mHour, f.hour) << what;
  EXPECT_EQ(s.mMday, f.mday) << what;
  EXPECT_EQ(s.mMon, f.mon) << what;
  EXPECT_EQ(s.mYear, f.year) << what;
  EXPECT_EQ(s.mWday, f.wday) << what;
  EXPECT_EQ(s.mYday, f.yday) << what;
  EXPECT_EQ(s.mIsdst, f.isdst) << what;
}

}  // namespace

TEST_F(DateStampTest, TimeValuesGiveCalendarFieldsAndTexts) {
  // Covers the epoch, a leap day in a century year, the largest signed 32-bit time and a time
  // beyond it. Note that %j counts from 001 while yday counts from 0, so 59 prints as 060.
  const struct {
    int64_t time;
    Fields fields;
    const char* asctimeText;  // ToString without a format (line break trimmed)
    const char* formatted;    // ToString("%Y-%m-%d %H:%M:%S %a %j")
  } cases[] = {
      {0, {0, 0, 0, 1, 0, 70, 4, 0, 0}, "Thu Jan  1 00:00:00 1970", "1970-01-01 00:00:00 Thu 001"},
      {951782400, {0, 0, 0, 29, 1, 100, 2, 59, 0}, "Tue Feb 29 00:00:00 2000",
       "2000-02-29 00:00:00 Tue 060"},
      {1700000000, {20, 13, 22, 14, 10, 123, 2, 317, 0}, "Tue Nov 14 22:13:20 2023",
       "2023-11-14 22:13:20 Tue 318"},
      {2147483647, {7, 14, 3, 19, 0, 138, 2, 18, 0}, "Tue Jan 19 03:14:07 2038",
       "2038-01-19 03:14:07 Tue 019"},
      {4102444799, {59, 59, 23, 31, 11, 199, 4, 364, 0}, "Thu Dec 31 23:59:59 2099",
       "2099-12-31 23:59:59 Thu 365"},
  };
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.time);
    DateStamp stamp(c.time);
    ExpectFields(stamp, c.fields, what.c_str());
    EXPECT_STREQ(stamp.ToString(nullptr).c_str(), c.asctimeText) << what;
    EXPECT_STREQ(stamp.ToString("%Y-%m-%d %H:%M:%S %a %j").c_str(), c.formatted) << what;
    EXPECT_EQ(stamp.ToTime(), c.time) << what;
    EXPECT_EQ(stamp.ToTimeOrZero(), c.time) << what;
  }
}

TEST_F(DateStampTest, FileTimeOfTheUnixEpochIsTimeZero) {
  DateStamp fromFileTime;
  // File times count 100-nanosecond ticks from 1601, and this is the tick count at the start of
  // 1970.
  fromFileTime.SetFromFileTime(116444736000000000ull);
  EXPECT_TRUE(fromFileTime.Equals(DateStamp(int64_t{0})));
  ExpectFields(fromFileTime, {0, 0, 0, 1, 0, 70, 4, 0, 0}, "epoch");

  // Sub-second parts are cut, whole seconds count from 1601.
  DateStamp later;
  // Ten million ticks make a second, so the last term is one tick short of another second and must
  // be dropped.
  later.SetFromFileTime(116444736000000000ull + 10000000ull * 1700000000ull + 9999999ull);
  EXPECT_TRUE(later.Equals(DateStamp(int64_t{1700000000})));
}

TEST_F(DateStampTest, ConversionIsToLocalTime) {
  // In POSIX zone strings a positive offset lies west of Greenwich, so the epoch falls at 19:00 on
  // 31 December 1969.
  UseZone("EST5");  // a fixed offset of five hours west, no daylight saving
  DateStamp stamp;
  stamp.SetFromFileTime(116444736000000000ull);
  ExpectFields(stamp, {0, 0, 19, 31, 11, 69, 3, 364, 0}, "EST5");
  // Converting back applies the same zone, so the five hours cancel out. Changing the zone between
  // the two steps would shift the result.
  EXPECT_EQ(stamp.ToTime(), 0);
}

TEST_F(DateStampTest, UnsetStampsAndIgnoredTimeValues) {
  DateStamp unset;
  // All zeros is not the epoch: that has mMday 1 and mYear 70, and counts as set.
  ExpectFields(unset, {0, 0, 0, 0, 0, 0, 0, 0, 0}, "default");
  EXPECT_FALSE(unset.IsSet());
  EXPECT_STREQ(unset.ToString(nullptr).c_str(), "");
  EXPECT_STREQ(unset.ToString("%Y").c_str(), "");
  // Even a format without any fields gives empty text while the stamp is unset.
  EXPECT_STREQ(unset.ToString("fixed text").c_str(), "");
  EXPECT_EQ(unset.ToTimeOrZero(), 0);

  // A 32-bit time of 0 or below leaves the stamp as it was.
  DateStamp stamp(int64_t{1700000000});
  // Unlike the 64-bit constructor, which accepts 0 as the epoch.
  for (int32_t ignored : {0, -1, INT32_MIN}) {
    stamp.SetFromTime32(ignored);
    EXPECT_TRUE(stamp.Equals(DateStamp(int64_t{1700000000}))) << ignored;
  }
  stamp.SetFromTime32(951782400);
  EXPECT_TRUE(stamp.Equals(DateStamp(int64_t{951782400})));
}

TEST_F(DateStampTest, TextIsTrimmedAndCutFormatsGiveEmptyText) {
  DateStamp stamp(int64_t{951782400});
  // White space is removed from both ends of the result, including what the format itself put
  // there.
  EXPECT_STREQ(stamp.ToString(" \t%d.%m.%Y\r\n ").c_str(), "29.02.2000");
  // strftime into the 64-byte buffer: 63 characters fit, 64 do not.
  const std::string fits(63, 'x');
  // strftime needs room for the terminator as well and returns 0 when the text does not fit.
  const std::string tooLong(64, 'x');
  EXPECT_EQ(std::string(stamp.ToString(fits.c_str()).c_str()), fits);
  EXPECT_STREQ(stamp.ToString(tooLong.c_str()).c_str(), "");
}

TEST_F(DateStampTest, CalendarRecordsRoundTripAndDifferences) {
  struct tm calendar = {};
  calendar.tm_year = 123;
  calendar.tm_mon = 10;
  calendar.tm_mday = 14;
  calendar.tm_hour = 22;
  calendar.tm_min = 13;
  calendar.tm_sec = 20;
  calendar.tm_isdst = -1;  // unknown: stored as its low byte, read back as -1
  DateStamp stamp(calendar);
  EXPECT_EQ(stamp.mIsdst, 255);
  struct tm back;
  stamp.ToTm(&back);
  EXPECT_EQ(back.tm_isdst, -1);
  EXPECT_EQ(back.tm_year, 123);
  EXPECT_EQ(stamp.ToTime(), 1700000000);

  // 3661 seconds is one hour, one minute and one second; the difference is signed, positive when
  // the argument is the earlier stamp.
  DateStamp earlier(int64_t{1700000000 - 3661});
  EXPECT_DOUBLE_EQ(DateStamp(int64_t{1700000000}).GetSecondsSince(earlier), 3661.0);
  EXPECT_DOUBLE_EQ(earlier.GetSecondsSince(DateStamp(int64_t{1700000000})), -3661.0);

  DateStamp other(int64_t{1700000000});
  EXPECT_TRUE(other.Equals(DateStamp(int64_t{1700000000})));
  // Equals compares the daylight saving flag too, so stamps with the same date and time can still
  // differ.
  other.mIsdst = 1;
  EXPECT_FALSE(other.Equals(DateStamp(int64_t{1700000000})));
}

TEST_F(DateStampTest, SetToNowFollowsTheClock) {
  // Read on both sides of the call, so the test holds even if the second changes in between.
  const int64_t before = static_cast<int64_t>(time(nullptr));
  DateStamp now;
  now.SetToNow();
  const int64_t after = static_cast<int64_t>(time(nullptr));
  EXPECT_TRUE(now.IsSet());
  EXPECT_GE(now.ToTime(), before);
  EXPECT_LE(now.ToTime(), after);
}
