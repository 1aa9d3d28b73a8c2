/*
 * Tests the time helpers: turning ISO 8601 text into epoch seconds or into its written parts,
 * describing an age in a fitting unit, and naming months. The free functions take their whole
 * input as arguments, while the Time module reads the fixture's wall clock. The conversion to
 * seconds is repeated under several process time zones, set by the TimeZone guard, since its
 * answer must not depend on the machine's zone.
 */
#include "core/time.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>

#include "platform/script.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar {

// GoogleTest finds PrintTo through the namespace of the argument's type, so both overloads must
// stand in oblar itself, not in the unnamed namespace below.
void PrintTo(const Age& a, std::ostream* os) { *os << a.count << " " << a.unit; }

void PrintTo(const IsoTimeTable& t, std::ostream* os) {
  *os << t.year << "-" << t.month << "-" << t.day << " " << t.hour << ":" << t.minute << ":" << t.second;
}

namespace {

// Sets the process time zone for the life of the guard.
class TimeZone {
 public:
  explicit TimeZone(const char* tz) {
    // The value is copied into a string because the pointer from getenv may not survive the setenv
    // that follows.
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", tz, 1);
    // Makes the C library take up the changed variable.
    tzset();
  }
  ~TimeZone() {
    // An empty saved_ means that TZ was not set at all, which is restored by unsetting it rather
    // than by storing an empty string.
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

constexpr std::int64_t kJan31 = 1675170181;  // 2023-01-31 13:03:01 UTC

struct DateCase {
  const char* text;
  // Holds nullopt where the text must be refused. A number such as -1 couldn't mark that, since it
  // is the right answer for the last second of 1969.
  std::optional<std::int64_t> seconds;
};

// The written offset is subtracted to reach UTC: 15:03:01+02:00 becomes 13:03:01. Fractions of a
// second are dropped, so .681 gives the same result as none.
const DateCase kDates[] = {
    {"2023-01-31T13:03:01.681Z", kJan31},
    {"2023-01-31T15:03:01+02:00", kJan31},
    {"2023-01-31T07:33:01-0530", kJan31},   // minus 05 30, no colon: adds 330 minutes
    {"2023-01-31T14:03:01 01:00", kJan31},  // a space counts as plus
    {"2023-01-31T15:03:01+02", kJan31},     // hours without minutes
    {"2023-07-15T12:00:00Z", 1689422400},   // summer time where there is one
    {"2024-02-29T00:00:00Z", 1709164800},
    {"2100-03-01T00:00:00Z", 4107542400},
    {"1969-12-31T23:59:59Z", -1},
    {"0001-01-01T00:00:00Z", -62135596800},
    {"2023-1-5T3:4:5Z", 1672887845},
    {"created 2023-01-31T13:03:01Z then 2024-01-01T00:00:00Z", kJan31},  // the first span
    {"12-2023-01-31T13:03:01Z", kJan31},                          // no span starts at 12; one starts at 2023
    {"2023-13-01T00:00:00Z 2023-01-31T13:03:01Z", std::nullopt},  // the first span is out of range
    {"", std::nullopt},
    {"not a date", std::nullopt},
    {"2023-01-31T13:03:01", std::nullopt},   // no zone
    {"2023-01-31T13:03:01z", std::nullopt},  // the zone letter is upper case
    {"2023-01-31-13:03:01Z", std::nullopt},  // a letter between date and time
    {"2023-13-01T00:00:00Z", std::nullopt},
    {"2023-02-29T00:00:00Z", std::nullopt},
    {"2023-01-31T25:00:00Z", std::nullopt},
    {"2023-01-31T13:60:00Z", std::nullopt},
    {"99999999999999999999-01-31T13:03:01Z", std::nullopt},
    {"2023-01-31T13:03:99999999999999999999Z", std::nullopt},
    {"2023-01-31T13:03:1.2.3Z", std::nullopt},
    {"2023-01-31T13:03:.5Z", std::nullopt},
};

TEST(TimeIsoToOsTime, SameSecondsInEveryTimeZone) {
  // POSIX zone strings carry their own rules, and their sign is reversed: IST-5:30 is ahead of
  // UTC. With one zone from each hemisphere, both the January and the July dates fall in summer
  // time somewhere.
  for (const char* tz : {"UTC0", "EST5EDT,M3.2.0,M11.1.0", "IST-5:30", "NZST-12NZDT,M9.5.0,M4.1.0/3"}) {
    TimeZone zone(tz);
    for (const auto& c : kDates) {
      EXPECT_EQ(iso8601_to_os_time(c.text), c.seconds) << c.text << " in " << tz;
    }
  }
}

TEST(TimeIsoToOsTime, SpanAfterManyNearMisses) {
  std::string text;
  // Each piece reads like a date and time up to its last character, where x stands instead of a
  // zone, so the search must give up 1000 times before it reaches the real span.
  for (int i = 0; i < 1000; ++i) text += "1-1-1T1:1:1.1x";
  EXPECT_EQ(iso8601_to_os_time(text + "2023-01-31T13:03:01Z"), kJan31);
}

TEST(TimeAgo, Table) {
  constexpr std::int64_t now = 1'700'000'000;
  constexpr std::int64_t day = 86400;
  struct Case {
    std::int64_t secondsBack;
    Age age;
  };
  // A limit belongs to the smaller unit: 60 is still seconds, 61 is 1 minute. Counts are cut, not
  // rounded, and years keep one decimal: 72532800 / 31536000 is 2.3, and one second less gives
  // 2.2. With months of 2628288 seconds, 31536000 falls just short of 12 and gives 11. A moment in
  // the future counts as 0 seconds.
  const Case cases[] = {
      {-5, {0, "seconds"}},        {0, {0, "seconds"}},        {60, {60, "seconds"}},
      {61, {1, "minutes"}},        {3600, {60, "minutes"}},    {3601, {1, "hours"}},
      {day, {24, "hours"}},        {day + 1, {1, "days"}},     {2628288, {30, "days"}},
      {2628289, {1, "months"}},    {31536000, {11, "months"}}, {31536001, {1.0, "years"}},
      {400 * day, {1.0, "years"}}, {72532800, {2.3, "years"}},  // exactly 2.3 years
      {72532799, {2.2, "years"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ago(now - c.secondsBack, now), c.age) << c.secondsBack;
  }
}

TEST(TimeAgo, ExtremeMomentsDoNotOverflow) {
  // Subtracting the smallest 64-bit value from now doesn't fit in a signed 64-bit integer. The
  // true distance is about 9.22e18 seconds, or some 2.92e11 years.
  const auto a = ago(std::numeric_limits<std::int64_t>::min(), 1'700'000'000);
  EXPECT_EQ(a.unit, "years");
  EXPECT_GT(a.count, 2.9e11);
}

TEST(TimeAgo, ModuleUsesTheWallClockAndRefusesAbsent) {
  // The fixture's clock counts milliseconds, while ago takes seconds.
  testing::WorldFixture f(1'700'000'000'999);
  auto& time = f.world.require<Time>();
  EXPECT_EQ(time.ago(1'700'000'000 - 61), (Age{1, "minutes"}));
  f.wallClock->advance(3600 * 1000);
  // The same moment is now 3600 + 61 = 3661 seconds back, which is cut to 1 hour.
  EXPECT_EQ(time.ago(1'700'000'000 - 61), (Age{1, "hours"}));
  try {
    time.ago(std::nullopt);
    FAIL() << "no error";
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "time.ago - time parameter can't be nil");
  }
}

TEST(TimeMonthToString, NamesAndRefusals) {
  testing::WorldFixture f;
  auto& time = f.world.require<Time>();
  const char* names[] = {"January", "February", "March",     "April",   "May",      "June",
                         "July",    "August",   "September", "October", "November", "December"};
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(time.monthToString(m), names[m - 1]);
  EXPECT_EQ(time.monthToString(12L), "December");
  // An integer outside 1 to 12 is answered with nullopt, not with an error.
  for (int m : {0, 13, -1}) EXPECT_EQ(time.monthToString(m), std::nullopt) << m;
  // The type decides, not the value: 3.0 is refused like 3.5, although it is a whole number.
  for (double m : {3.0, 3.5}) {
    try {
      time.monthToString(m);
      FAIL() << "no error for " << m;
    } catch (const ScriptError& e) {
      EXPECT_STREQ(e.what(), "time:monthToString(month): month should be an integer");
    }
  }
}

TEST(TimeIsoToTable, PartsAsWritten) {
  testing::WorldFixture f;
  auto& time = f.world.require<Time>();
  struct Case {
    const char* text;
    std::optional<IsoTimeTable> table;
  };
  // The parts stay text, with their leading zeros, except the seconds, which become a number:
  // "01.681" gives 1. Seconds too large to accept make the whole result nullopt.
  const Case cases[] = {
      {"2023-01-31T13:03:01.681Z", IsoTimeTable{"2023", "01", "31", "13", "03", 1}},
      {"at 0002-1-005T7:8:59+02:00", IsoTimeTable{"0002", "1", "005", "7", "8", 59}},  // zone not applied
      {"2023-01-31T13:03:01", std::nullopt},
      {"2023-01-31T13:03:1.2.3Z", std::nullopt},
      {"2023-01-31T13:03:99999999999Z", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(time.iso8601ToTable(c.text), c.table) << c.text;
}

}  // namespace
}  // namespace oblar
