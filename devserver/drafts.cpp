/*
 * Holds what the item and world draft routes have in common. readDraftQuery turns the query string
 * into a DraftQuery, and draftFilterSql gives the matching conditions, whose ?3 and ?4 stand for
 * the categories and repos of that query. draftAuthor is the existence check behind the rest:
 * requireAuthor compares its result, and changeLike calls it before it writes.
 */
#include "devserver/drafts.hpp"

#include <vector>

#include "devserver/auth.hpp"
#include "devserver/http_util.hpp"

namespace oblar::devserver {

namespace {

constexpr std::int64_t kMaxPerPage = 1000;
constexpr std::size_t kMaxDescription = 4096;

std::optional<std::string> listParameter(const httplib::Request& req, const char* key) {
  std::vector<std::string> values = queryValues(req, key);
  if (values.empty()) return std::nullopt;
  return jsonArrayText(values);
}

}  // namespace

DraftQuery readDraftQuery(const httplib::Request& req) {
  DraftQuery q;
  if (auto text = queryValue(req, "search")) q.search = searchText(*text);
  q.categories = listParameter(req, "category");
  q.repos = listParameter(req, "repo");
  std::int64_t page = queryInteger(req, "page", 1, 1, 1'000'000);
  q.limit = queryInteger(req, "perpage", 250, 1, kMaxPerPage);
  // Pages count from 1: page 3 with perpage 50 skips (3 - 1) * 50 = 100 drafts. The bounds above
  // keep the product below 1,000,000,000.
  q.offset = (page - 1) * q.limit;
  return q;
}

// table is pasted into the SQL as it is, so it has to be a fixed name from the code, not request
// text.
std::string draftFilterSql(const std::string& table, const DraftQuery& q) {
  std::string categories = "(?3 IS NULL OR EXISTS (SELECT 1 FROM json_each(?3) c WHERE c.value = coalesce(" +
                           table + ".category, 'null')))";
  // Keeps ?4 in the text so that both forms take the same parameters; it is null here, which makes
  // the condition true.
  if (!q.repos) return categories + " AND ?4 IS NULL";
  return categories + " AND " + table +
         ".author_id IN (SELECT ru.id FROM json_each(?4) r JOIN users ru ON ru.username = r.value)";
}

std::string draftAuthor(SqliteDb& db, DraftKind kind, const std::string& id) {
  bool world = kind == DraftKind::World;
  auto row = world ? db.row("SELECT author_id FROM worlds WHERE id = ?1", {id})
                   : db.row("SELECT author_id FROM items WHERE id = ?1", {id});
  if (!row) fail(404, world ? "no such world" : "no such item");
  return row->text(0);
}

void requireAuthor(SqliteDb& db, DraftKind kind, const std::string& id, const std::string& callerId) {
  if (draftAuthor(db, kind, id) != callerId) {
    fail(403, kind == DraftKind::World ? "this world belongs to another user"
                                       : "this item belongs to another user");
  }
}

void changeLike(Service& s, const httplib::Request& req, httplib::Response& res, DraftKind kind) {
  Caller caller = requireCaller(s, req);
  json body = jsonBody(req);
  onlyKeys(body, {"value"});
  auto value = boolField(body, "value");
  if (!value) fail(400, "value is required");
  const std::string id = req.matches[1];
  // Called only for its 404. The result is not compared with the caller, so authors can like their
  // own drafts.
  draftAuthor(s.db, kind, id);
  bool isWorld = kind == DraftKind::World;
  if (isWorld && *value) {
    s.db.run("INSERT OR IGNORE INTO world_likes (user_id, world_id) VALUES (?1, ?2)", {caller.id, id});
  } else if (isWorld) {
    s.db.run("DELETE FROM world_likes WHERE user_id = ?1 AND world_id = ?2", {caller.id, id});
  } else if (*value) {
    s.db.run("INSERT OR IGNORE INTO item_likes (user_id, item_id) VALUES (?1, ?2)", {caller.id, id});
  } else {
    s.db.run("DELETE FROM item_likes WHERE user_id = ?1 AND item_id = ?2", {caller.id, id});
  }
  // Counted after the change, so the answer includes the caller's own like or its removal.
  auto count = isWorld ? s.db.row("SELECT COUNT(*) FROM world_likes WHERE world_id = ?1", {id})
                       : s.db.row("SELECT COUNT(*) FROM item_likes WHERE item_id = ?1", {id});
  sendJson(res, {{"likes", count->integer(0)}, {"liked", *value}});
}

std::optional<std::string> descriptionField(const json& body) {
  auto description = textField(body, "description");
  // The limit is in bytes, not characters; an absent description passes through as nullopt.
  if (description && description->size() > kMaxDescription) fail(400, "description is too long");
  return description;
}

}  // namespace oblar::devserver
