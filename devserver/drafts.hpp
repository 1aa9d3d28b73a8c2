// What item and world drafts share: the list filter of the query and likes.
#pragma once

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "devserver/service.hpp"
#include "devserver/sqlite_db.hpp"

namespace oblar::devserver {

// The draft filter of GET /itemdrafts and /worlddrafts. Lists are JSON array texts for
// json_each, absent when the query has none.
struct DraftQuery {
  std::optional<std::string> search;
  std::optional<std::string> categories;  // "null" stands for no category
  std::optional<std::string> repos;
  std::int64_t limit = 250;
  std::int64_t offset = 0;
};
DraftQuery readDraftQuery(const httplib::Request& req);
// The category (?3) and repository (?4) conditions of the query on the drafts `table` joined
// with their authors as `u`. With repositories, the drafts are found by author (an index)
// rather than by walking every draft in order.
std::string draftFilterSql(const std::string& table, const DraftQuery& q);

enum class DraftKind { Item, World };

// The ID of the draft's author; 404 when there is no such draft.
std::string draftAuthor(SqliteDb& db, DraftKind kind, const std::string& id);
// 403 unless the caller wrote the draft (404 when there is none).
void requireAuthor(SqliteDb& db, DraftKind kind, const std::string& id, const std::string& callerId);

// PATCH /worlds/<id>/likes or /items/<id>/likes with {"value": bool}.
void changeLike(Service& s, const httplib::Request& req, httplib::Response& res, DraftKind kind);

// A description of a change, checked for its length.
std::optional<std::string> descriptionField(const nlohmann::json& body);

}  // namespace oblar::devserver
