/*
 * Turns rows of worlds and items into the JSON records of the API. Each SELECT text is paired with
 * a function that reads its columns by position, and callers append their own WHERE clause to the
 * text. findWorld and findItem do this for a single ID and return nullopt when no row matches.
 */
#include "devserver/records.hpp"

namespace oblar::devserver {

using nlohmann::json;

// worldRecord reads these columns by number, so adding or moving one means changing both. With ?1
// NULL the comparison with user_id is never true, so "liked" comes out false for a caller who
// isn't signed in.
const std::string kWorldSelect = R"sql(
SELECT w.id, w.title, w.description, w.created, w.updated, w.views,
  (SELECT COUNT(*) FROM world_likes wl WHERE wl.world_id = w.id),
  EXISTS (SELECT 1 FROM world_likes wl WHERE wl.world_id = w.id AND wl.user_id = ?1),
  u.username, u.id
FROM worlds w JOIN users u ON u.id = w.author_id)sql";

json worldRecord(const Row& row) {
  return {{"id", row.text(0)},       {"title", row.text(1)},         {"description", row.text(2)},
          {"created", row.text(3)},  {"updated", row.text(4)},       {"views", row.integer(5)},
          {"likes", row.integer(6)}, {"liked", row.integer(7) != 0}, {"author-name", row.text(8)},
          {"author-id", row.text(9)}};
}

// The author's username is column 1 here and becomes "repo" in the record; itemRecord depends on
// this order.
const std::string kItemSelect = R"sql(
SELECT i.id, u.username, i.name, i.category, i.description, i.created, i.updated, i.views,
  (SELECT COUNT(*) FROM item_likes il WHERE il.item_id = i.id),
  EXISTS (SELECT 1 FROM item_likes il WHERE il.item_id = i.id AND il.user_id = ?1)
FROM items i JOIN users u ON u.id = i.author_id)sql";

json itemRecord(const Row& row) {
  json item = {{"id", row.text(0)},          {"repo", row.text(1)},     {"name", row.text(2)},
               {"description", row.text(4)}, {"created", row.text(5)},  {"updated", row.text(6)},
               {"views", row.integer(7)},    {"likes", row.integer(8)}, {"liked", row.integer(9) != 0}};
  // An item without a category gets no such key at all, rather than a null.
  if (auto category = row.optionalText(3)) item["category"] = *category;
  return item;
}

std::optional<json> findWorld(SqliteDb& db, const std::string& id,
                              const std::optional<std::string>& callerId) {
  // The values bind in order: the caller is ?1 inside the SELECT, the wanted ID is ?2 in the
  // condition added here.
  auto row = db.row(kWorldSelect + " WHERE w.id = ?2", {orNull(callerId), id});
  if (!row) return std::nullopt;
  return worldRecord(*row);
}

std::optional<json> findItem(SqliteDb& db, const std::string& id,
                             const std::optional<std::string>& callerId) {
  auto row = db.row(kItemSelect + " WHERE i.id = ?2", {orNull(callerId), id});
  if (!row) return std::nullopt;
  return itemRecord(*row);
}

}  // namespace oblar::devserver
