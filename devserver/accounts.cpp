/*
 * Checks usernames and birth dates and manages short-lived username keys in the database. The
 * three username tests are independent, so a caller needs all of them for a full verdict.
 * issueUsernameKey stores a key's hash and returns the key itself, which takeUsernameKey later
 * uses up; both must be given times in the same unit, seconds, as nowSeconds returns.
 */
#include "devserver/accounts.hpp"

#include <array>
#include <chrono>
#include <ctime>

#include "devserver/crypto.hpp"

namespace oblar::devserver {

namespace {

constexpr std::size_t kMaxUsernameLength = 15;
constexpr std::int64_t kKeyLifetimeSeconds = 3600;
constexpr std::array<const char*, 9> kReservedNames = {
    "admin", "administrator", "moderator", "support", "system", "staff", "root", "oblar", "official"};

bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Does not check the text's length, so from + length must lie within it; validBirthDate makes sure
// of that first.
bool readNumber(const std::string& text, std::size_t from, std::size_t length, int& out) {
  out = 0;
  for (std::size_t i = from; i < from + length; ++i) {
    if (!isDigit(text[i])) return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

int daysInMonth(int month, int year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

bool usernameHasFormat(const std::string& username) {
  if (username.empty() || username.size() > kMaxUsernameLength || !isLower(username[0])) return false;
  for (char c : username) {
    if (!isLower(c) && !isDigit(c)) return false;
  }
  return true;
}

// Compares whole names in lower case: "admin" is refused, "admin1" passes, and "Admin" is left to
// usernameHasFormat.
bool usernameIsAppropriate(const std::string& username) {
  for (const char* name : kReservedNames) {
    if (username == name) return false;
  }
  return true;
}

bool usernameIsAvailable(SqliteDb& db, const std::string& username) {
  return !db.row("SELECT 1 FROM users WHERE username = ?1", {username});
}

bool validBirthDate(const std::string& dob) {
  int month, day, year;
  // The layout is month, day, year, as in "05-31-1990". The size test comes first so that the
  // indexing stays in range.
  if (dob.size() != 10 || dob[2] != '-' || dob[5] != '-') return false;
  if (!readNumber(dob, 0, 2, month) || !readNumber(dob, 3, 2, day) || !readNumber(dob, 6, 4, year))
    return false;
  if (month < 1 || month > 12 || year < 1900 || day < 1 || day > daysInMonth(month, year)) return false;
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm today{};
  gmtime_r(&now, &today);
  int y = today.tm_year + 1900, m = today.tm_mon + 1;
  // Today is taken in UTC, and a birth date of today still passes.
  return year < y || (year == y && (month < m || (month == m && day <= today.tm_mday)));
}

std::string issueUsernameKey(SqliteDb& db, const std::string& username, std::int64_t now,
                             std::size_t maxKeys) {
  db.run("DELETE FROM username_keys WHERE issued < ?1", {now - kKeyLifetimeSeconds});
  std::string key = randomHex(16);
  db.run("INSERT INTO username_keys (key_hash, username, issued) VALUES (?1, ?2, ?3)",
         {sha256Hex(key), username, now});
  // Keeps the newest maxKeys rows across all usernames, with rowid settling equal times. SQLite
  // accepts OFFSET only after LIMIT, and -1 means no limit.
  db.run("DELETE FROM username_keys WHERE rowid IN (SELECT rowid FROM username_keys"
         " ORDER BY issued DESC, rowid DESC LIMIT -1 OFFSET ?1)",
         {static_cast<std::int64_t>(maxKeys)});
  return key;
}

bool takeUsernameKey(SqliteDb& db, const std::string& username, const std::string& key, std::int64_t now) {
  // Checking and using up the key are one statement, so a key succeeds only once. A key exactly
  // 3600 seconds old is still accepted.
  int taken = db.run("DELETE FROM username_keys WHERE key_hash = ?1 AND username = ?2 AND issued >= ?3",
                     {sha256Hex(key), username, now - kKeyLifetimeSeconds});
  if (taken == 0) return false;
  // A success also voids the other keys issued for this name.
  db.run("DELETE FROM username_keys WHERE username = ?1", {username});
  return true;
}

std::int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace oblar::devserver
