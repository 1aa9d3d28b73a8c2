// Dates: the web service's ISO 8601 texts as seconds since the Unix epoch, ages as a number and
// a unit, month names, and an ISO 8601 text split into its parts.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace oblar {

class World;

// An ISO 8601 text's parts, each digit text exactly as written; `second` without its fraction.
struct IsoTimeTable {
  std::string year;
  std::string month;
  std::string day;
  std::string hour;
  std::string minute;
  int second = 0;

  friend bool operator==(const IsoTimeTable&, const IsoTimeTable&) = default;
};

// How long ago a moment was: `count` in `unit` ("seconds" ... "years", always plural).
struct Age {
  double count = 0;
  std::string_view unit;

  friend bool operator==(const Age&, const Age&) = default;
};

// Whole seconds since 1970-01-01 00:00:00 UTC for the first ISO 8601 span of the text, in UTC
// whatever the process time zone. Absent when there is no span or its fields are malformed or
// out of range.
std::optional<std::int64_t> iso8601_to_os_time(std::string_view text);

// The age of moment t against `nowSeconds` (both seconds since the epoch). Raises when t is absent.
Age ago(std::optional<std::int64_t> t, std::int64_t nowSeconds);

// The parts of the first ISO 8601 span of the text; absent when there is none or its seconds
// are malformed.
std::optional<IsoTimeTable> iso8601ToTable(std::string_view isoTime);

// "January" .. "December" for 1 to 12, absent for any other number.
std::optional<std::string_view> monthToString(std::int64_t month);

class Time {
 public:
  static constexpr std::string_view kName = "time";

  explicit Time(World& world) : world_(world) {}

  // The age of moment t against the world's wall clock.
  Age ago(std::optional<std::int64_t> t) const;

  template <std::integral I>
  std::optional<std::string_view> monthToString(I month) const {
    return oblar::monthToString(static_cast<std::int64_t>(month));
  }
  // A month must be a whole-number value; a floating-point one is refused, whatever its value.
  template <std::floating_point F>
  [[noreturn]] void monthToString(F) const {
    raiseMonthNotInteger();
  }

  std::optional<IsoTimeTable> iso8601ToTable(std::string_view isoTime) const {
    return oblar::iso8601ToTable(isoTime);
  }

 private:
  [[noreturn]] static void raiseMonthNotInteger();

  World& world_;
};

}  // namespace oblar
