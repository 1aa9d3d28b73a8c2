/*
 * Turns the platform clock's milliseconds into a calendar date and time, using the fixed UTC
 * offset when one is set and the system's time zone otherwise.
 */
#include <ctime>

#include "platform/platform.hpp"

namespace oblar {

namespace {

// The civil date of a day count since 1970-01-01 (proleptic Gregorian calendar).
LocalDateTime civilFromSeconds(std::int64_t seconds) {
  std::int64_t days = seconds / 86400, rest = seconds % 86400;
  // Division truncates toward zero, so negative times need a step down: -1 becomes day -1, second
  // 86399, or 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Counts from 0000-03-01, which puts the leap day at the year's end. Day 0 gives year 369 of era
  // 4, day 306, month index 10: 1 January 1970.
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  LocalDateTime t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

}  // namespace

LocalDateTime Platform::localTime() const {
  std::int64_t ms = clock_->nowMs();
  // Rounds down before the epoch too: -1 ms is second -1.
  std::int64_t seconds = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
  if (utcOffsetMinutes_) return civilFromSeconds(seconds + std::int64_t{*utcOffsetMinutes_} * 60);
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  // Falls back to UTC when the system cannot convert the time.
  if (!localtime_r(&t, &tm)) return civilFromSeconds(seconds);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace oblar
