// World drafts, published worlds, likes, thumbnails and servers.
#include "devserver/auth.hpp"
#include "devserver/crypto.hpp"
#include "devserver/drafts.hpp"
#include "devserver/http_util.hpp"
#include "devserver/records.hpp"
#include "devserver/router.hpp"

namespace oblar::devserver {

namespace {

// These limits are compared with size(), so they count bytes and not characters: sixteen two-byte
// letters already fill a title.
constexpr std::size_t kMaxWorldTitle = 32, kMaxWorldCategory = 64;
constexpr std::int64_t kMaxPublished = 250;

// Expects the tables under the aliases w and u and the search text as ?2; a NULL there lets each
// row through. instr looks for plain text, so % and _ in a search are ordinary characters. The
// outer brackets hold the OR chain together when a caller appends AND.
const std::string kSearchCondition =
    "(?2 IS NULL OR instr(lower(w.title), lower(?2)) > 0 OR instr(lower(w.description), lower(?2)) > 0"
    " OR instr(lower(u.username), lower(?2)) > 0)";

json worldList(const std::vector<Row>& rows) {
  json worlds = json::array();
  for (const auto& row : rows) worlds.push_back(worldRecord(row));
  return {{"worlds", worlds}};
}

// A missing title passes as an empty optional: createWorld then refuses the request, while
// patchWorld keeps the stored title.
std::optional<std::string> titleField(const json& body) {
  auto title = textField(body, "title");
  if (title && (title->empty() || title->size() > kMaxWorldTitle))
    fail(400, "title should have 1 to 32 bytes");
  return title;
}

// The title column compares without case, so "lava run" clashes with "Lava Run" of the same
// author. exceptId leaves one world out, which lets a patch send the title its world already has.
// The UNIQUE (author_id, title) constraint holds the same rule in the table; asking first gives
// the client a 409 with a reason.
void checkTitleFree(Service& s, const std::string& authorId, const std::string& title,
                    const std::string& exceptId) {
  if (s.db.row("SELECT 1 FROM worlds WHERE author_id = ?1 AND title = ?2 AND id <> ?3",
               {authorId, title, exceptId})) {
    fail(409, "you already have a world of that title");
  }
}

void listDrafts(Service& s, const httplib::Request& req, httplib::Response& res) {
  auto caller = optionalCaller(s, req);
  DraftQuery q = readDraftQuery(req);
  // The joined SQL pieces share one numbering, so the order of the values is fixed: caller,
  // search, categories, repos, limit, offset. The rowid settles ties between equal dates, so that
  // neighbouring pages neither repeat nor skip a world while the data stays the same.
  auto rows = s.db.rows(
      kWorldSelect + " WHERE " + kSearchCondition + " AND " + draftFilterSql("w", q) +
          " ORDER BY w.updated DESC, w.rowid DESC LIMIT ?5 OFFSET ?6",
      {orNull(idOf(caller)), orNull(q.search), orNull(q.categories), orNull(q.repos), q.limit, q.offset});
  sendJson(res, worldList(rows));
}

void listPublished(Service& s, const httplib::Request& req, httplib::Response& res) {
  auto caller = optionalCaller(s, req);
  std::string list = queryValue(req, "category").value_or("recent");
  if (list != "featured" && list != "recent") fail(400, "category should be featured or recent");
  std::optional<std::string> search;
  if (auto text = queryValue(req, "search")) search = searchText(*text);
  // Featured worlds are few and ordered by likes; recent ones walk the index of updates.
  const std::string order = list == "featured"
                                ? " AND w.featured = 1 ORDER BY (SELECT COUNT(*) FROM world_likes wl"
                                  " WHERE wl.world_id = w.id) DESC,"
                                : " ORDER BY";
  // Both forms of order end open, one after a comma and one after ORDER BY, so the text that
  // follows must start with a sort term. Here ?3 is the row limit, unlike in listDrafts, where it
  // holds the categories.
  auto rows = s.db.rows(kWorldSelect + " WHERE " + kSearchCondition + order +
                            " w.updated DESC, w.rowid DESC LIMIT ?3",
                        {orNull(idOf(caller)), orNull(search), kMaxPublished});
  sendJson(res, worldList(rows));
}

void createWorld(Service& s, const httplib::Request& req, httplib::Response& res) {
  Caller caller = requireCaller(s, req);
  json body = jsonBody(req);
  onlyKeys(body, {"title", "category", "original"});
  auto title = titleField(body);
  if (!title) fail(400, "title is required");
  auto category = textField(body, "category");
  if (category && category->size() > kMaxWorldCategory) fail(400, "category should have at most 64 bytes");
  // The key passes onlyKeys so that a request to copy a world gets this reason instead of a
  // complaint about an unknown key.
  if (textField(body, "original")) fail(400, "original: this service does not copy worlds");
  checkTitleFree(s, caller.id, *title, "");
  std::string id = newUuid(), now = isoNow();
  // ?5 is used twice, so a new world has equal created and updated dates. Columns not named here
  // take their defaults, which is why the reply is read back from the table.
  s.db.run(
      "INSERT INTO worlds (id, author_id, title, category, created, updated) VALUES (?1, ?2, ?3, ?4, ?5, ?5)",
      {id, caller.id, *title, orNull(category), now});
  sendJson(res, *findWorld(s.db, id, caller.id));
}

void patchWorld(Service& s, const httplib::Request& req, httplib::Response& res) {
  Caller caller = requireCaller(s, req);
  json body = jsonBody(req);
  onlyKeys(body, {"title", "description"});
  auto title = titleField(body);
  auto description = descriptionField(body);
  const std::string id = req.matches[1];
  // The UPDATE below filters by id alone, so the caller has to be checked against the world's
  // author before it.
  requireAuthor(s.db, DraftKind::World, id, caller.id);
  if (title) checkTitleFree(s, caller.id, *title, id);
  // An absent field is bound as NULL and coalesce keeps the column: a body with just a title
  // leaves the description as it was. The date moves even when neither field is sent, which lifts
  // the world in lists sorted by it.
  s.db.run(
      "UPDATE worlds SET title = coalesce(?1, title), description = coalesce(?2, description), updated = ?3"
      " WHERE id = ?4",
      {orNull(title), orNull(description), isoNow(), id});
  sendJson(res, *findWorld(s.db, id, caller.id));
}

void getWorld(Service& s, const httplib::Request& req, httplib::Response& res) {
  auto caller = optionalCaller(s, req);
  auto world = findWorld(s.db, req.matches[1], idOf(caller));
  if (!world) fail(404, "no such world");
  sendJson(res, {{"world", *world}});
}

void thumbnail(Service& s, const httplib::Request& req, httplib::Response& res) {
  optionalCaller(s, req);
  const std::string id = req.matches[1];
  draftAuthor(s.db, DraftKind::World, id);
  auto row = s.db.row("SELECT image FROM world_thumbnails WHERE world_id = ?1", {id});
  if (!row) fail(400, "this world has no thumbnail");
  res.set_content(row->blob(0), "image/png");
}

// Every server of the world, whatever the tag of the query; zero counts and a false dev mode
// are left out of a server record.
void servers(Service& s, const httplib::Request& req, httplib::Response& res) {
  optionalCaller(s, req);
  auto worldId = queryValue(req, "worldID");
  if (!worldId) fail(400, "worldID is required");
  draftAuthor(s.db, DraftKind::World, *worldId);
  json list = json::array();
  // The address settles ties between equal player counts. For the seeded Sky Islands the order is
  // 5, 2, 0 players, and the last record has "max-players" 16 but no "players" key.
  for (const auto& row : s.db.rows("SELECT address, players, max_players, dev_mode FROM servers"
                                   " WHERE world_id = ?1 ORDER BY players DESC, address",
                                   {*worldId})) {
    json server = {{"address", row.text(0)}};
    if (row.integer(1) != 0) server["players"] = row.integer(1);
    if (row.integer(2) != 0) server["max-players"] = row.integer(2);
    if (row.integer(3) != 0) server["dev-mode"] = true;
    list.push_back(server);
  }
  sendJson(res, {{"servers", list}});
}

}  // namespace

// The handlers hold the service by reference, so it must outlive them. Each ([^/]+) takes one path
// segment, which patchWorld, getWorld and thumbnail read as matches[1].
void addWorldRoutes(Router& router) {
  Service& s = router.service();
  router.get("/worlddrafts", [&s](const auto& req, auto& res) { listDrafts(s, req, res); });
  router.post("/worlddrafts", [&s](const auto& req, auto& res) { createWorld(s, req, res); });
  router.patch(R"(/worlddrafts/([^/]+))", [&s](const auto& req, auto& res) { patchWorld(s, req, res); });
  router.get("/worlds", [&s](const auto& req, auto& res) { listPublished(s, req, res); });
  router.get(R"(/worlds/([^/]+))", [&s](const auto& req, auto& res) { getWorld(s, req, res); });
  router.patch(R"(/worlds/([^/]+)/likes)",
               [&s](const auto& req, auto& res) { changeLike(s, req, res, DraftKind::World); });
  router.get(R"(/world-thumbnail/([^/]+))", [&s](const auto& req, auto& res) { thumbnail(s, req, res); });
  router.get("/servers", [&s](const auto& req, auto& res) { servers(s, req, res); });
}

}  // namespace oblar::devserver
