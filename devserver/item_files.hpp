// The content of items: each item's voxel file and thumbnail, kept in the database beside the
// item. A file is stored only once the app's own bounded reader accepts it, and storing it
// sets the item's block count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "devserver/sqlite_db.hpp"

namespace oblar::devserver {

// Checks the file with the voxel file reader (400 with the reader's error, nothing written)
// and stores it as the item's file, replacing the old one in one statement; updates the block
// count and, when `touch`, the item's date. Gives the block count. Callers run it inside a
// transaction, so the file and the count change together.
std::int64_t storeItemFile(SqliteDb& db, const std::string& itemId, const std::string& file, bool touch = true);

// What a new draft starts with: a copy of the original's file when it has one, else the
// built-in template of its category ("official.hair_template" ..., "official.one_cube_template"
// for a plain item; also for a category whose template the bundle lacks). Does nothing when
// neither is there. Inside a transaction, as above.
void startItemFile(SqliteDb& db, const std::string& itemId, const std::optional<std::string>& category,
                   const std::optional<std::string>& originalId);

// The built-in template of a category (absent for none) as a voxel file, as above; absent
// when the app bundle has none.
std::optional<std::string> templateFile(const std::optional<std::string>& category);

// The item's tag of its current file, for If-None-Match; "" when it has none.
std::string fileTag(const std::string& file);

}  // namespace oblar::devserver
