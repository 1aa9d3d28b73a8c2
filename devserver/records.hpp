// World and item records as the web API answers them, read from the database.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "devserver/sqlite_db.hpp"

namespace oblar::devserver {

// The columns of a world record; ?1 is the caller's ID (or NULL) for "liked". Used as
// kWorldSelect + " WHERE ..." with constant conditions.
extern const std::string kWorldSelect;
nlohmann::json worldRecord(const Row& row);

// The same for items.
extern const std::string kItemSelect;
nlohmann::json itemRecord(const Row& row);

std::optional<nlohmann::json> findWorld(SqliteDb& db, const std::string& id,
                                        const std::optional<std::string>& callerId);
std::optional<nlohmann::json> findItem(SqliteDb& db, const std::string& id,
                                       const std::optional<std::string>& callerId);

}  // namespace oblar::devserver
