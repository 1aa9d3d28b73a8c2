// The sign-up form's rules: dates, usernames, passwords and the web service's verdict.
#include <fmt/format.h>

#include "shell/signup.hpp"

namespace oblar::signup {

namespace {

Verdict fail(std::string message, Tone tone = Tone::Error) { return {false, std::move(message), tone}; }

bool lower(char c) { return c >= 'a' && c <= 'z'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Century years need the divisor 400: 1900 has 28 days in February, 2000 has 29.
bool isLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// A month outside 1 to 12 yields 0, so checkDate finds any positive day too large and reports an
// invalid date.
int daysInMonth(int month, int year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

Verdict checkDate(std::optional<int> month, std::optional<int> day, std::optional<int> year, const Date& today,
                  bool strict) {
  if (!month || !day || !year) return strict ? fail("❌ required") : Verdict{};
  if (*day > daysInMonth(*month, *year)) return fail("❌ invalid date");
  // Compares year, then month, then day, so today itself passes. With today 2024-05-10, 2024-05-11
  // is refused and 2023-12-31 is accepted.
  const bool future = *year > today.year || (*year == today.year && *month > today.month) ||
                      (*year == today.year && *month == today.month && *day > today.day);
  if (future) return fail("❌ users from the future not allowed");
  return {};
}

Verdict checkPassword(const std::string& password, bool strict) {
  if (strict && password.empty()) return fail("❌ required");
  if (strict && password.size() < SignupModule::kMinPasswordBytes) return fail("❌ at least 8 characters");
  return {};
}

// Strictness matters only for the empty name; the other rules also apply while typing. The empty
// test must stay first, because the next rule reads username[0].
Verdict checkUsername(const std::string& username, bool strict) {
  // Both forms fail, but the quiet one is a warning, so ok is false even though the tone isn't
  // Error.
  if (username.empty()) return strict ? fail("❌ required") : fail("⚠️ can't be changed", Tone::Warning);
  if (!lower(username[0])) return fail("❌ must start with a-z char");
  if (username.size() > static_cast<std::size_t>(SignupModule::kMaxUsernameBytes)) return fail("❌ too long, 15 chars max");
  // Starts at 1 because the first byte has already passed the stricter letter rule: "a1" passes,
  // "1a" fails earlier.
  for (std::size_t i = 1; i < username.size(); ++i) {
    if (!lower(username[i]) && !digit(username[i])) return fail("❌ only a-z chars and 0-9 digits");
  }
  return {};
}

// The order decides which message wins: a name that is both inappropriate and taken reads as not
// appropriate. Server errors don't stand, as they say nothing about the name itself.
Answer readAnswer(bool success, const std::optional<UsernameCheckRecord>& record) {
  auto refused = [](std::string message, bool standing) { return Answer{fail(std::move(message)), standing, {}}; };
  if (!success || !record) return refused("❌ server error, sorry", false);
  if (record->format != true) return refused("❌ format error", true);
  if (record->appropriate != true) return refused("❌ not appropriate", true);
  if (record->available != true) return refused("❌ already taken, sorry", true);
  // An available name without a key is treated as a server error, so an ok answer always carries
  // the key that onSubmit needs.
  if (!record->key) return refused("❌ server error, sorry", false);
  return {{true, "✅", Tone::Neutral}, false, record->key};
}

std::string checkingText(int frame) {
  static constexpr const char* kFrames[] = {"checking   ", "checking.  ", "checking.. ", "checking..."};
  // The frames are padded to 11 characters, so the text keeps its length while the dots grow. An
  // index out of range shows frame 0.
  return kFrames[frame < 0 || frame > 3 ? 0 : frame];
}

std::string dobText(int month, int day, int year) { return fmt::format("{:02d}-{:02d}-{:04d}", month, day, year); }

std::vector<std::string> monthChoices() {
  return {"January", "February", "March",     "April",   "May",      "June",
          "July",    "August",   "September", "October", "November", "December"};
}

std::vector<std::string> dayChoices() {
  std::vector<std::string> days;
  // Offers 31 days whatever the month, so a choice like February 30 is left for checkDate to
  // refuse.
  for (int d = 1; d <= 31; ++d) days.push_back(std::to_string(d));
  return days;
}

std::vector<std::string> yearChoices(int currentYear) {
  std::vector<std::string> years;
  // Both ends are included, giving 101 entries: 2024 runs down to 1924.
  for (int y = currentYear; y >= currentYear - 100; --y) years.push_back(std::to_string(y));
  return years;
}

}  // namespace oblar::signup
