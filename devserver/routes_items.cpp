// Item drafts, items and their likes.
#include "devserver/auth.hpp"
#include "devserver/crypto.hpp"
#include "devserver/drafts.hpp"
#include "devserver/http_util.hpp"
#include "devserver/item_files.hpp"
#include "devserver/records.hpp"
#include "devserver/router.hpp"

namespace oblar::devserver {

namespace {

// Lists, creates, edits and shows items, and passes likes on to changeLike. Listing and showing
// work without a sign-in, while creating needs a caller and editing needs the author. createItem
// takes defaults from an optional original through findOriginal, then inserts the item and has
// startItemFile add its content in one transaction. Creating and editing answer with the record
// that findItem reads back after the write.
constexpr std::size_t kMaxItemName = 20;

// The slug of a name: a lower-case letter, then lower-case letters, digits and "_".
bool isItemSlug(const std::string& name) {
  // The length is checked along with the first character: "red_cube2" passes, while "2cubes",
  // "Red" and a name of 21 characters fail.
  if (name.empty() || name.size() > kMaxItemName || name[0] < 'a' || name[0] > 'z') return false;
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

// These are the categories for which templateFile has a template of its own, so a new one needs a
// change in both places.
bool isWearableCategory(const std::string& c) {
  return c == "hair" || c == "jacket" || c == "pants" || c == "boots";
}

void listItems(Service& s, const httplib::Request& req, httplib::Response& res) {
  auto caller = optionalCaller(s, req);
  DraftQuery q = readDraftQuery(req);
  std::int64_t minBlock = queryInteger(req, "minBlock", 0, 0, 1'000'000'000);
  // The numbered parameters are shared with the SQL from kItemSelect and draftFilterSql, so the
  // order of the values must hold across all three. A NULL search switches the text filter off.
  // Names contain no spaces, so "red cube" is compared with them as "red_cube", but with
  // descriptions and usernames as typed. The rowid settles equal update times, which keeps pages
  // from overlapping on ties.
  auto rows = s.db.rows(
      kItemSelect +
          " WHERE (?2 IS NULL OR instr(lower(i.name), lower(replace(?2, ' ', '_'))) > 0"
          "   OR instr(lower(i.description), lower(?2)) > 0 OR instr(lower(u.username), lower(?2)) > 0)"
          " AND " +
          draftFilterSql("i", q) +
          " AND i.blocks >= ?5 ORDER BY i.updated DESC, i.rowid DESC LIMIT ?6 OFFSET ?7",
      {orNull(idOf(caller)), orNull(q.search), orNull(q.categories), orNull(q.repos), minBlock, q.limit,
       q.offset});
  json results = json::array();
  for (const auto& row : rows) results.push_back(itemRecord(row));
  sendJson(res, {{"results", results}});
}

// What a new item takes over from the one it copies. The defaults stand for an item made without
// an original.
struct Original {
  std::optional<std::string> id;
  std::optional<std::string> category;
  std::int64_t blocks = 1;
};

Original findOriginal(Service& s, const std::string& reference) {
  // The first dot splits the reference: "anna.red_cube" means the item red_cube of the user anna.
  // A further dot would end up in the name.
  auto dot = reference.find('.');
  if (dot == std::string::npos) fail(400, "original should be an item reference (repository.name)");
  auto row = s.db.row(
      "SELECT i.id, i.category, i.blocks FROM items i JOIN users u ON u.id = i.author_id"
      " WHERE u.username = ?1 AND i.name = ?2",
      {reference.substr(0, dot), reference.substr(dot + 1)});
  if (!row) fail(404, "no such original item");
  // The values follow the field order of Original. The category may be NULL, and then stays unset.
  return {row->text(0), row->optionalText(1), row->integer(2)};
}

void createItem(Service& s, const httplib::Request& req, httplib::Response& res) {
  Caller caller = requireCaller(s, req);
  json body = jsonBody(req);
  onlyKeys(body, {"name", "category", "original"});
  std::string name = requiredText(body, "name");
  if (!isItemSlug(name))
    fail(400, "name should be a lower-case letter, then letters, digits or _, 20 at most");
  auto category = textField(body, "category");
  if (category && !isWearableCategory(*category))
    fail(400, "category should be hair, jacket, pants or boots");
  Original original;
  if (auto reference = textField(body, "original")) original = findOriginal(s, *reference);
  // A category in the body wins over the original's. This comes before the insert and
  // startItemFile, so both see the final choice.
  if (!category) category = original.category;
  // Names are unique per author, not overall; asking first gives a clear 409 in place of a
  // database error.
  if (s.db.row("SELECT 1 FROM items WHERE author_id = ?1 AND name = ?2", {caller.id, name})) {
    fail(409, "you already have an item of that name");
  }
  std::string id = newUuid(), now = isoNow();
  // The row has to come first, because startItemFile updates its block count. original.blocks is
  // therefore a starting value that lasts only if no file gets stored.
  s.db.transaction([&] {
    s.db.run(
        "INSERT INTO items (id, author_id, name, category, blocks, created, updated)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)",
        {id, caller.id, name, orNull(category), original.blocks, now});
    startItemFile(s.db, id, category, original.id);
  });
  sendJson(res, *findItem(s.db, id, caller.id));
}

void patchItem(Service& s, const httplib::Request& req, httplib::Response& res) {
  Caller caller = requireCaller(s, req);
  json body = jsonBody(req);
  onlyKeys(body, {"description"});
  auto description = descriptionField(body);
  const std::string id = req.matches[1];
  // The UPDATE below selects by ID alone, so this check is what limits it to the author.
  requireAuthor(s.db, DraftKind::Item, id, caller.id);
  // An absent description is bound as NULL and coalesce keeps the stored text, but the updated
  // time moves even then.
  s.db.run("UPDATE items SET description = coalesce(?1, description), updated = ?2 WHERE id = ?3",
           {orNull(description), isoNow(), id});
  sendJson(res, *findItem(s.db, id, caller.id));
}

void getItem(Service& s, const httplib::Request& req, httplib::Response& res) {
  auto caller = optionalCaller(s, req);
  auto item = findItem(s.db, req.matches[1], idOf(caller));
  if (!item) fail(404, "no such item");
  // Market data is optional: without a row the three keys are left out of the record, not sent as
  // null.
  auto market = s.db.row("SELECT current_supply, max_supply, listing_price FROM item_market WHERE item_id = ?1",
                         {std::string(req.matches[1])});
  if (market) {
    (*item)["currentSupply"] = market->integer(0);
    (*item)["maxSupply"] = market->integer(1);
    (*item)["listingPrice"] = market->integer(2);
  }
  // The record sits under "item" here, while creating and editing send it bare.
  sendJson(res, {{"item", *item}});
}

}  // namespace

void addItemRoutes(Router& router) {
  Service& s = router.service();
  router.get("/itemdrafts", [&s](const auto& req, auto& res) { listItems(s, req, res); });
  router.post("/itemdrafts", [&s](const auto& req, auto& res) { createItem(s, req, res); });
  router.patch(R"(/itemdrafts/([^/]+))", [&s](const auto& req, auto& res) { patchItem(s, req, res); });
  router.get(R"(/items/([^/]+))", [&s](const auto& req, auto& res) { getItem(s, req, res); });
  router.patch(R"(/items/([^/]+)/likes)",
               [&s](const auto& req, auto& res) { changeLike(s, req, res, DraftKind::Item); });
}

}  // namespace oblar::devserver
