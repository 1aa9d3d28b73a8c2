// Account rules: username form, reserved names, birth dates, username keys.
#pragma once

#include <cstdint>
#include <string>

#include "devserver/sqlite_db.hpp"

namespace oblar::devserver {

// 1 to 15 bytes: a lower-case letter a to z, then letters a to z and digits.
bool usernameHasFormat(const std::string& username);
// Not one of the names the platform keeps for itself.
bool usernameIsAppropriate(const std::string& username);
bool usernameIsAvailable(SqliteDb& db, const std::string& username);

// "MM-DD-YYYY", a real day, not after today (UTC) and not before 1900.
bool validBirthDate(const std::string& dob);

// A key for username, valid for an hour, stored hashed; gives the key. Past maxKeys stored
// keys, the oldest go.
std::string issueUsernameKey(SqliteDb& db, const std::string& username, std::int64_t nowSeconds,
                             std::size_t maxKeys);
// Whether key was issued for username within the hour; a matching key is used up.
bool takeUsernameKey(SqliteDb& db, const std::string& username, const std::string& key,
                     std::int64_t nowSeconds);

std::int64_t nowSeconds();

}  // namespace oblar::devserver
