// What item and world drafts share: the list filter of the query and likes.
#pragma once

#include <optional>
#include <string>

#include <httplib.h>

#include <nlohmann/json.hpp>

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

// PATCH /worlds/<id>/likes or /items/<id>/likes with {"value": bool}.
void changeLike(Service& s, const httplib::Request& req, httplib::Response& res, bool isWorld);

// A description of a change, checked for its length.
std::optional<std::string> descriptionField(const nlohmann::json& body);

}  // namespace oblar::devserver
