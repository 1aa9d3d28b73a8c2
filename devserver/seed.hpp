// The small catalogue a new database starts with: users, worlds, items, servers, likes.
#pragma once

#include "devserver/sqlite_db.hpp"

namespace oblar::devserver {

// Adds every seed entry that is missing; seed users hold no token, so nobody signs in as them.
void seedCatalogue(SqliteDb& db);

}  // namespace oblar::devserver
