/*
 * Reads ISO 8601 texts and expresses ages in a fitting unit. findSpan tries the possible starts,
 * and matchAt walks a Cursor through kSteps to cut out the fields. iso8601_to_os_time then
 * range-checks them and counts seconds, while iso8601ToTable copies them as written and checks
 * only the seconds. Ages are separate: Time::ago supplies the wall clock and the free ago picks
 * the unit.
 */
#include "core/time.hpp"

#include <array>
#include <charconv>
#include <climits>
#include <limits>

#include "platform/script.hpp"
#include "platform/world.hpp"

namespace oblar {

namespace {

// The fields of an ISO 8601 span as written.
struct IsoSpan {
  // These are views into the searched text, so a span must not outlive it.
  std::string_view year, month, day, hour, minute, second;
  char zone = 'Z';
  std::string_view offsetHours, offsetMinutes;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSecondChar(char c) { return isDigit(c) || c == '.'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDash(char c) { return c == '-'; }
bool isColon(char c) { return c == ':'; }
bool isZone(char c) { return c == 'Z' || c == '+' || c == '-' || c == ' '; }

struct Cursor {
  std::string_view text;
  std::size_t pos;

  // Takes as many matching characters as it can, up to max. The run may be empty, and callers that
  // need content must test for that.
  std::string_view take(bool (*pred)(char), std::size_t max = std::string_view::npos) {
    std::size_t end = pos;
    while (end < text.size() && end - pos < max && pred(text[end])) ++end;
    auto run = text.substr(pos, end - pos);
    pos = end;
    return run;
  }
  bool accept(bool (*pred)(char)) {
    if (pos >= text.size() || !pred(text[pos])) return false;
    ++pos;
    return true;
  }
};

// Each field is a non-empty run followed by one separator character.
struct Step {
  std::string_view IsoSpan::*field;
  bool (*run)(char);
  bool (*separator)(char);
};
// In "2023-05-02T10:15:30.120Z" the letter T ends the day, the seconds take "30.120", and Z ends
// them. The separator is required in every step, so a text that stops after the seconds does not
// match.
constexpr std::array<Step, 6> kSteps = {{
    {&IsoSpan::year, isDigit, isDash},
    {&IsoSpan::month, isDigit, isDash},
    {&IsoSpan::day, isDigit, isLetter},
    {&IsoSpan::hour, isDigit, isColon},
    {&IsoSpan::minute, isDigit, isColon},
    {&IsoSpan::second, isSecondChar, isZone},
}};

std::optional<IsoSpan> matchAt(std::string_view text, std::size_t start) {
  Cursor c{text, start};
  IsoSpan span;
  for (const auto& step : kSteps) {
    span.*step.field = c.take(step.run);
    if ((span.*step.field).empty() || !c.accept(step.separator)) return std::nullopt;
  }
  // The last accepted separator is the zone character, and accept has already moved past it, hence
  // the step back.
  span.zone = text[c.pos - 1];
  span.offsetHours = c.take(isDigit, 2);
  // The colon is optional: "+05:30" and "+0530" both give "05" and "30".
  c.accept(isColon);
  span.offsetMinutes = c.take(isDigit, 2);
  return span;
}

// A match can only begin on a digit that starts a run: starting later in the same run reads
// the same fields after the year and fails the same way.
std::optional<IsoSpan> findSpan(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!isDigit(text[i]) || (i > 0 && isDigit(text[i - 1]))) continue;
    if (auto span = matchAt(text, i)) return span;
  }
  return std::nullopt;
}

std::optional<std::int64_t> toNumber(std::string_view digits, std::int64_t min, std::int64_t max) {
  std::int64_t v = 0;
  const char* end = digits.data() + digits.size();
  auto [p, ec] = std::from_chars(digits.data(), end, v);
  // Refuses an empty text, a number too big for 64 bits, leftover characters and a value outside
  // min to max.
  if (ec != std::errc() || p != end || v < min || v > max) return std::nullopt;
  return v;
}

// The whole part of seconds written as digits with an optional fraction ("01", "01.681").
std::optional<std::int64_t> wholeSeconds(std::string_view text, std::int64_t max) {
  // The fraction is cut off, not rounded: "01.681" gives 1. A second dot is refused, and so is
  // ".5", whose whole part is empty.
  auto dot = text.find('.');
  if (dot != std::string_view::npos && text.find('.', dot + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  return toNumber(text.substr(0, dot), 0, max);
}

bool isLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(std::int64_t y, std::int64_t m) {
  constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
  // Counts years from March, so that a leap day falls at the end of its year; January and February
  // belong to the year before.
  y -= m <= 2 ? 1 : 0;
  // Division truncates toward zero, so negative years are shifted to round down: January of year 0
  // becomes y = -1 and era -1, which keeps yoe within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 - 719468
  // gives 0.
  return era * 146097 + doe - 719468;
}

// Minutes east of UTC; an absent part counts as 0.
std::int64_t offsetMinutes(const IsoSpan& s) {
  if (s.zone == 'Z') return 0;
  // Reading the result untested is allowed, as matchAt takes at most two digits and these always
  // fit 0 to 99.
  const auto h = s.offsetHours.empty() ? 0 : *toNumber(s.offsetHours, 0, 99);
  const auto m = s.offsetMinutes.empty() ? 0 : *toNumber(s.offsetMinutes, 0, 99);
  // "-05:30" gives -330; a space as zone character counts like '+'.
  return (s.zone == '-' ? -1 : 1) * (h * 60 + m);
}

// Keeps the sums in 64 bits: this many years are about 3.2e16 seconds, far below the limit of
// about 9.2e18.
constexpr std::int64_t kMaxYear = 999'999'999;

}  // namespace

std::optional<std::int64_t> iso8601_to_os_time(std::string_view text) {
  auto s = findSpan(text);
  if (!s) return std::nullopt;
  auto year = toNumber(s->year, 0, kMaxYear);
  auto month = toNumber(s->month, 1, 12);
  auto day = toNumber(s->day, 1, 31);
  auto hour = toNumber(s->hour, 0, 23);
  auto minute = toNumber(s->minute, 0, 59);
  // Allows 60 for a leap second; 23:59:60 then gives the same number as 00:00:00 of the next day.
  auto second = wholeSeconds(s->second, 60);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  // Must follow the test above, because daysInMonth indexes its table with the month.
  if (*day > daysInMonth(*year, *month)) return std::nullopt;
  const std::int64_t days = daysFromCivil(*year, *month, *day);
  return days * 86400 + *hour * 3600 + *minute * 60 + *second - offsetMinutes(*s) * 60;
}

std::optional<IsoTimeTable> iso8601ToTable(std::string_view isoTime) {
  auto s = findSpan(isoTime);
  if (!s) return std::nullopt;
  // The INT_MAX bound is what makes the cast to int below lossless.
  auto second = wholeSeconds(s->second, INT_MAX);
  if (!second) return std::nullopt;
  return IsoTimeTable{std::string(s->year), std::string(s->month),  std::string(s->day),
                      std::string(s->hour), std::string(s->minute), static_cast<int>(*second)};
}

Age ago(std::optional<std::int64_t> t, std::int64_t nowSeconds) {
  if (!t) throw ScriptError("time.ago - time parameter can't be nil");
  if (*t > nowSeconds) return {0, "seconds"};
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  // Subtracting a negative t can exceed 64 bits, so such an age is capped at kMax. The test itself
  // cannot overflow, since it adds a negative number to kMax.
  const std::int64_t s = (*t < 0 && nowSeconds > kMax + *t) ? kMax : nowSeconds - *t;
  // Years keep one decimal, rounded down: whole tenths of a year.
  if (s > 31536000) return {static_cast<double>(s / 3153600) / 10.0, "years"};
  struct Unit {
    std::int64_t seconds;
    std::string_view name;
  };
  constexpr std::array<Unit, 4> kUnits = {
      {{2628288, "months"}, {86400, "days"}, {3600, "hours"}, {60, "minutes"}}};
  // Goes from the largest unit down and needs more than one full unit: 3600 seconds give 60
  // "minutes", 3601 give 1 "hours".
  for (const auto& u : kUnits) {
    if (s > u.seconds) return {static_cast<double>(s / u.seconds), u.name};
  }
  return {static_cast<double>(s), "seconds"};
}

std::optional<std::string_view> monthToString(std::int64_t month) {
  constexpr std::array<std::string_view, 12> kMonths = {"January",   "February", "March",    "April",
                                                        "May",       "June",     "July",     "August",
                                                        "September", "October",  "November", "December"};
  if (month < 1 || month > 12) return std::nullopt;
  return kMonths[month - 1];
}

Age Time::ago(std::optional<std::int64_t> t) const {
  const std::int64_t ms = world_.platform().wallClock().nowMs();
  std::int64_t seconds = ms / 1000;
  // Rounds down before 1970 too: -1500 ms divides to -1 with remainder -500, and becomes -2.
  if (ms % 1000 < 0) --seconds;
  return oblar::ago(t, seconds);
}

void Time::raiseMonthNotInteger() {
  throw ScriptError("time:monthToString(month): month should be an integer");
}

}  // namespace oblar
