// The database layout.
#pragma once

#include "devserver/sqlite_db.hpp"

namespace oblar::devserver {

// Creates the tables of a new database; gives true when the database was new.
bool prepareSchema(SqliteDb& db);

}  // namespace oblar::devserver
