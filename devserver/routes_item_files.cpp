// Item content: GET and PUT of /item-files/REPO/NAME (the voxel file) and of
// /item-files/REPO/NAME/thumbnail (its PNG).
#include <string_view>

#include "bundle/bundle.hpp"
#include "devserver/auth.hpp"
#include "devserver/crypto.hpp"
#include "devserver/drafts.hpp"
#include "devserver/http_util.hpp"
#include "devserver/item_files.hpp"
#include "devserver/router.hpp"
#include "platform/item_reference.hpp"
#include "platform/voxel_file.hpp"

namespace oblar::devserver {

namespace {

// Stores and serves an item's voxel file and its thumbnail, two columns of one item_files row that
// can be filled in either order. Reads find the item with itemOf, and writes go through
// itemToChange, which adds the sign-in and author checks. Voxel files, whether uploaded, copied or
// taken from a template, are written by storeItemFile, which keeps the file, its tag and the
// item's block count in step. It opens no transaction itself, so its callers should hold one.
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
constexpr const char* kFileType = "application/octet-stream";

std::string bytesText(const ByteData& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The ID of the item a reference names; 400 for what is not a reference, 404 for no item.
std::string itemOf(Service& s, const httplib::Request& req) {
  const std::string repo = req.matches[1], name = req.matches[2];
  // The form is checked before the database is asked, so a malformed reference gives 400 and a
  // well-formed one that names nothing gives 404.
  if (!isValidItemNamePart(repo) || !isValidItemNamePart(name)) fail(400, "invalid item reference");
  auto row = s.db.row(
      "SELECT i.id FROM items i JOIN users u ON u.id = i.author_id WHERE u.username = ?1 AND i.name = ?2",
      {repo, name});
  if (!row) fail(404, "no such item");
  return row->text(0);
}

// 401 without identity, 403 for anyone but the author (the router refuses a body over the
// item-file cap with 413).
std::string itemToChange(Service& s, const httplib::Request& req) {
  // The order decides the answer: without identity the caller gets 401 before the item is looked
  // up, and the author check needs the ID that itemOf finds.
  Caller caller = requireCaller(s, req);
  std::string id = itemOf(s, req);
  requireAuthor(s.db, DraftKind::Item, id, caller.id);
  return id;
}

// True when the request's If-None-Match names the tag (or is "*").
bool matchesTag(const httplib::Request& req, const std::string& tag) {
  // list and one are views into this string, so it has to outlive the loop.
  const std::string header = req.get_header_value("If-None-Match");
  std::string_view list = header;
  while (!list.empty()) {
    auto comma = list.find(',');
    // With no comma left, substr takes the rest of the list. For the header "a", W/"b" the first
    // round compares "a" and the second, after trimming the space and the W/, compares "b", quotes
    // included.
    std::string_view one = list.substr(0, comma);
    while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
    while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
    // If-None-Match uses weak comparison, in which a weak tag and a strong one with the same text
    // are equal.
    if (one.starts_with("W/")) one.remove_prefix(2);
    if (one == "*" || one == tag) return true;
    if (comma == std::string_view::npos) break;
    list = list.substr(comma + 1);
  }
  return false;
}

void getFile(Service& s, const httplib::Request& req, httplib::Response& res) {
  optionalCaller(s, req);
  // The row can exist with a thumbnail and no file, so the NULL test is needed to answer 404 in
  // that case.
  auto row = s.db.row("SELECT file, tag FROM item_files WHERE item_id = ?1 AND file IS NOT NULL", {itemOf(s, req)});
  if (!row) fail(404, "this item has no file");
  const std::string tag = row->text(1);
  // Set before the comparison so that the 304 answer carries the tag too.
  res.set_header("ETag", tag);
  if (matchesTag(req, tag)) {
    res.status = 304;
    return;
  }
  res.set_content(row->blob(0), kFileType);
}

void putFile(Service& s, const httplib::Request& req, httplib::Response& res) {
  std::string id = itemToChange(s, req);
  std::int64_t blocks = 0;
  // storeItemFile writes item_files and items; the transaction keeps the block count from
  // disagreeing with the file if the second write fails.
  s.db.transaction([&] { blocks = storeItemFile(s.db, id, req.body); });
  // Hashing the same bytes again gives the tag that was just stored, so the client can use it in
  // If-None-Match.
  res.set_header("ETag", fileTag(req.body));
  sendJson(res, {{"blocks", blocks}});
}

void getThumbnail(Service& s, const httplib::Request& req, httplib::Response& res) {
  optionalCaller(s, req);
  auto row =
      s.db.row("SELECT thumbnail FROM item_files WHERE item_id = ?1 AND thumbnail IS NOT NULL", {itemOf(s, req)});
  if (!row) fail(404, "this item has no thumbnail");
  res.set_content(row->blob(0), "image/png");
}

void putThumbnail(Service& s, const httplib::Request& req, httplib::Response& res) {
  std::string id = itemToChange(s, req);
  if (!std::string_view(req.body).starts_with(kPngSignature)) fail(400, "the thumbnail should be a PNG image");
  // The first upload for an item without a row creates one whose file stays NULL. A later one
  // replaces the thumbnail alone and leaves the file and its tag as they are.
  s.db.run(
      "INSERT INTO item_files (item_id, thumbnail) VALUES (?1, ?2)"
      " ON CONFLICT (item_id) DO UPDATE SET thumbnail = excluded.thumbnail",
      {id, Blob{req.body}});
  sendJson(res, json::object());
}

}  // namespace

// The quotes are part of the value, as an ETag needs them, and matchesTag compares them too. The
// first 32 hex digits keep 128 bits of the hash.
std::string fileTag(const std::string& file) { return "\"" + sha256Hex(file).substr(0, 32) + "\""; }

// The file is parsed before anything is written, so bad content ends in a 400 with the reader's
// message and the old file stays. The block count is the sum over the shapes: shapes of 10 and 5
// blocks store and return 15.
std::int64_t storeItemFile(SqliteDb& db, const std::string& itemId, const std::string& file, bool touch) {
  auto read = readVoxelFile(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
  if (!read.item) fail(400, read.error);
  std::int64_t blocks = 0;
  for (const auto& shape : read.item->shapes) blocks += static_cast<std::int64_t>(shape.blockCount());
  db.run(
      "INSERT INTO item_files (item_id, file, tag) VALUES (?1, ?2, ?3)"
      " ON CONFLICT (item_id) DO UPDATE SET file = excluded.file, tag = excluded.tag",
      {itemId, Blob{file}, fileTag(file)});
  // touch decides whether the item's updated time moves. startItemFile passes false, as it fills
  // in an item's starting content.
  if (touch) {
    db.run("UPDATE items SET blocks = ?1, updated = ?2 WHERE id = ?3", {blocks, isoNow(), itemId});
  } else {
    db.run("UPDATE items SET blocks = ?1 WHERE id = ?2", {blocks, itemId});
  }
  return blocks;
}

std::optional<std::string> templateFile(const std::optional<std::string>& category) {
  std::string reference = "official.one_cube_template";
  // An absent category compares unequal to each of these names and so keeps the one-cube template.
  // Note that boots maps to a template named shoes.
  if (category == "hair") reference = "official.hair_template";
  if (category == "jacket") reference = "official.jacket_template";
  if (category == "pants") reference = "official.pants_template";
  if (category == "boots") reference = "official.shoes_template";
  AppBundle templates;
  bundle::addTemplateItems(templates);
  bundle::addWearableItems(templates);
  auto item = templates.load(reference);
  // A missing wearable template falls back to the cube; nothing is returned if that can't be
  // loaded either.
  if (!item) item = templates.load("official.one_cube_template");
  if (!item) return std::nullopt;
  return bytesText(writeVoxelFile(*item));
}

void startItemFile(SqliteDb& db, const std::string& itemId, const std::optional<std::string>& category,
                   const std::optional<std::string>& originalId) {
  if (originalId) {
    // An original without a file is no error: control falls through to the template for the
    // category.
    auto row = db.row("SELECT file FROM item_files WHERE item_id = ?1 AND file IS NOT NULL", {*originalId});
    if (row) {
      // The bytes are stored again under the new ID, so later changes to the original don't reach
      // the copy.
      storeItemFile(db, itemId, row->blob(0), false);
      return;
    }
  }
  // Without a template no row is written, and a GET of the file answers 404 until one is uploaded.
  if (auto file = templateFile(category)) storeItemFile(db, itemId, *file, false);
}

void addItemFileRoutes(Router& router) {
  Service& s = router.service();
  const std::string file = R"(/item-files/([^/]+)/([^/]+))";
  router.get(file, [&s](const auto& req, auto& res) { getFile(s, req, res); });
  router.put(file, [&s](const auto& req, auto& res) { putFile(s, req, res); });
  router.get(file + "/thumbnail", [&s](const auto& req, auto& res) { getThumbnail(s, req, res); });
  router.put(file + "/thumbnail", [&s](const auto& req, auto& res) { putThumbnail(s, req, res); });
}

}  // namespace oblar::devserver
