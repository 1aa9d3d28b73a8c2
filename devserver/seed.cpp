/*
 * Fills a database with a fixed catalogue of users, items, worlds, servers and likes, plus
 * pictures and item files that are generated on the spot. The constant tables refer to each other
 * by fixed ids, and the inserts run in the order of those references, inside one transaction. Rows
 * that exist already are kept, and a row whose user, world or item is absent is left out, so
 * seeding can run again on a database in use. Item files come last, since they are made for item
 * rows found in the database.
 */
#include "devserver/seed.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "bundle/bundle.hpp"
#include "devserver/item_files.hpp"
#include "devserver/png.hpp"
#include "platform/voxel_file.hpp"

namespace oblar::devserver {

namespace {

struct SeedUser {
  const char* id;
  const char* username;
  const char* created;
  const char* bio;
  std::int64_t balance;
  const char* avatar;  // JSON record
};

// The created date is stored as the updated date too, so it also decides the item's place wherever
// items are sorted by update.
struct SeedItem {
  const char* id;
  const char* authorId;
  const char* name;
  const char* category;  // nullptr for a plain item
  const char* description;
  std::int64_t blocks, views;
  const char* created;
};

struct SeedWorld {
  const char* id;
  const char* authorId;
  const char* title;
  const char* description;
  bool featured;
  std::int64_t views;
  const char* created;
  // When false, no image row is written and the thumbnail route answers 400 for the world, as for
  // Cloud Garden.
  bool thumbnail;
  // These colours are not stored; they just feed the drawing of the thumbnail.
  Rgb sky, ground;
};

struct SeedServer {
  const char* address;
  const char* worldId;
  std::int64_t players, maxPlayers;
  bool devMode;
};

// The first digit tells the kind of id: 0 for users, 1 for worlds, 2 for items. The ids must stay
// fixed, because a later seeding recognises its own rows by them and the other tables refer to
// them.
constexpr const char* kOfficial = "00000000-0000-4000-8000-000000000001";
constexpr const char* kNova = "00000000-0000-4000-8000-000000000002";
constexpr const char* kBrick = "00000000-0000-4000-8000-000000000003";
constexpr const char* kAda = "00000000-0000-4000-8000-000000000004";
constexpr const char* kPixel = "00000000-0000-4000-8000-000000000005";

constexpr const char* kSkyIslands = "10000000-0000-4000-8000-000000000001";
constexpr const char* kCloudGarden = "10000000-0000-4000-8000-000000000002";
constexpr const char* kLavaRun = "10000000-0000-4000-8000-000000000003";
constexpr const char* kBrickRacer = "10000000-0000-4000-8000-000000000004";
constexpr const char* kCozyVillage = "10000000-0000-4000-8000-000000000005";
constexpr const char* kMirrorMaze = "10000000-0000-4000-8000-000000000006";

// clang-format off
const SeedUser kUsers[] = {
    {kOfficial, "official", "2023-11-01T08:00:00Z", "The wearables every avatar starts with.", 0, "{}"},
    {kNova, "nova", "2023-12-04T17:21:09Z", "I build things that float.", 1250,
     R"({"hair":"nova.star_hair","jacket":"nova.cloud_jacket","pants":"official.pants","boots":"official.boots",)"
     R"("skinColor":{"r":240,"g":200,"b":170},"skinColor2":{"r":225,"g":180,"b":150},)"
     R"("eyesColor":{"r":40,"g":90,"b":200},"noseColor":{"r":210,"g":160,"b":130},"mouthColor":{"r":180,"g":80,"b":90}})"},
    {kBrick, "brick", "2024-01-15T10:02:44Z", "Fast worlds, hot lava.", 300,
     R"({"hair":"official.hair","jacket":"official.jacket","pants":"official.pants","boots":"official.boots",)"
     R"("skinColor":{"r":150,"g":100,"b":70},"skinColor2":{"r":130,"g":85,"b":60}})"},
    {kAda, "ada", "2024-02-02T19:45:00Z", "Villages, gardens and tea.", 780,
     R"({"skinColor":{"r":255,"g":220,"b":190},"skinColor2":{"r":240,"g":200,"b":175}})"},
    {kPixel, "pixel", "2024-03-20T12:00:00Z", "", 45, R"({"boots":"pixel.neon_boots"})"},
};

// An author's username and an item name joined by a dot form the full name, such as
// "nova.star_hair". The avatars in kUsers and the content look-up in seedItemFiles use that form,
// so a renamed item has to be changed in the avatars as well.
const SeedItem kItems[] = {
    {"20000000-0000-4000-8000-000000000001", kOfficial, "hair", "hair", "The default hair.", 96, 5400,
     "2023-11-01T08:10:00Z"},
    {"20000000-0000-4000-8000-000000000002", kOfficial, "jacket", "jacket", "The default jacket.", 180, 5100,
     "2023-11-01T08:11:00Z"},
    {"20000000-0000-4000-8000-000000000003", kOfficial, "pants", "pants", "The default pants.", 140, 4900,
     "2023-11-01T08:12:00Z"},
    {"20000000-0000-4000-8000-000000000004", kOfficial, "boots", "boots", "The default boots.", 64, 4700,
     "2023-11-01T08:13:00Z"},
    {"20000000-0000-4000-8000-000000000005", kNova, "lantern", nullptr, "A paper lantern that glows.", 42, 310,
     "2024-01-03T20:15:00Z"},
    {"20000000-0000-4000-8000-000000000006", kNova, "star_hair", "hair", "Hair with a star on top.", 88, 620,
     "2024-01-20T11:30:00Z"},
    {"20000000-0000-4000-8000-000000000007", kNova, "cloud_jacket", "jacket", "Soft and white.", 150, 410,
     "2024-02-11T09:05:00Z"},
    {"20000000-0000-4000-8000-000000000008", kBrick, "red_brick", nullptr, "One red brick.", 1, 75,
     "2024-01-16T08:00:00Z"},
    {"20000000-0000-4000-8000-000000000009", kBrick, "stone_axe", nullptr, "A sturdy stone axe.", 30, 240,
     "2024-02-28T14:40:00Z"},
    {"20000000-0000-4000-8000-00000000000a", kAda, "teapot", nullptr, "Blue teapot with a gold lid.", 85, 530,
     "2024-02-05T16:20:00Z"},
    {"20000000-0000-4000-8000-00000000000b", kAda, "tiny_sprout", nullptr, "Just planted.", 3, 90,
     "2024-03-01T07:55:00Z"},
    {"20000000-0000-4000-8000-00000000000c", kPixel, "pixel_sword", nullptr, "Eight bits of sharpness.", 24, 880,
     "2024-03-21T13:13:00Z"},
    {"20000000-0000-4000-8000-00000000000d", kPixel, "neon_boots", "boots", "They light up the night.", 40, 350,
     "2024-04-02T22:10:00Z"},
};

// Titles must differ within one author, also apart from case, or the UNIQUE constraint makes the
// insert skip the second world.
const SeedWorld kWorlds[] = {
    {kSkyIslands, kNova, "Sky Islands", "Hop between floating islands above the clouds.", true, 4200,
     "2024-01-05T18:00:00Z", true, {120, 190, 255}, {90, 170, 80}},
    {kCloudGarden, kNova, "Cloud Garden", "A quiet garden on a cloud. Work in progress.", false, 150,
     "2024-03-10T10:00:00Z", false, {200, 220, 255}, {240, 240, 245}},
    {kLavaRun, kBrick, "Lava Run", "Run, jump, don't touch the lava.", true, 3900, "2024-01-18T21:30:00Z", true,
     {60, 30, 40}, {230, 90, 20}},
    {kBrickRacer, kBrick, "Brick Racer", "Race brick carts around the track.", false, 860, "2024-03-02T15:45:00Z",
     true, {150, 200, 250}, {110, 110, 120}},
    {kCozyVillage, kAda, "Cozy Village", "Tea, gardens and friendly neighbours.", true, 2750,
     "2024-02-08T09:10:00Z", true, {255, 200, 150}, {120, 160, 70}},
    {kMirrorMaze, kPixel, "Maze of Mirrors", "Find the way out. Trust no reflection.", false, 1320,
     "2024-03-25T20:00:00Z", true, {30, 30, 60}, {180, 180, 220}},
};

// Addresses start with a region token, which the server list shows as a mark.
const SeedServer kServers[] = {
    {"us-1:127.0.0.1:21001", kSkyIslands, 5, 16, false},
    {"sg-1:127.0.0.1:21002", kSkyIslands, 0, 16, false},
    {"eu-1:127.0.0.1:21005", kSkyIslands, 2, 16, true},
    {"eu-1:127.0.0.1:21003", kLavaRun, 1, 8, true},
    {"us-1:127.0.0.1:21004", kCozyVillage, 3, 12, false},
};

// (user, world) and (user, item) likes.
const std::pair<const char*, const char*> kWorldLikes[] = {
    {kBrick, kSkyIslands}, {kAda, kSkyIslands}, {kPixel, kSkyIslands}, {kNova, kLavaRun},
    {kAda, kLavaRun},      {kNova, kCozyVillage}, {kBrick, kMirrorMaze},
};
// Item ids are written out here, and one that matches no item is dropped without an error by the
// EXISTS test in seedContent.
const std::pair<const char*, const char*> kItemLikes[] = {
    {kAda, "20000000-0000-4000-8000-000000000005"},
    {kBrick, "20000000-0000-4000-8000-00000000000c"},
    {kNova, "20000000-0000-4000-8000-00000000000a"},
};

// Market facts of a few items (current supply, max supply, listing price); the stone axe is
// not for sale yet.
struct SeedMarket {
  const char* itemId;
  std::int64_t currentSupply, maxSupply, listingPrice;
};
// The lines stand for the lantern, the teapot and the stone axe. Other seed items get no market
// row from this table.
const SeedMarket kMarket[] = {
    {"20000000-0000-4000-8000-000000000005", 12, 100, 25},
    {"20000000-0000-4000-8000-00000000000a", 3, 10, 120},
    {"20000000-0000-4000-8000-000000000009", 0, 0, 0},
};
// clang-format on

// Conditions that keep a seed entry out when what it refers to is missing (a seed name
// taken by a user who signed up before --seed).
const std::string kBothUsers =
    " WHERE EXISTS (SELECT 1 FROM users WHERE id = ?1) AND EXISTS (SELECT 1 FROM users WHERE id = ?2)";
// The world's id has to be bound as ?1, whatever the order of the columns in the insert that uses
// this.
const std::string kWorldExists = " WHERE EXISTS (SELECT 1 FROM worlds WHERE id = ?1)";

// A small landscape in the world's colours: a sky that lightens towards the horizon, a sun
// and rolling hills whose shape follows the world's title.
std::string thumbnail(const SeedWorld& w) {
  // y grows downwards, and kHorizon is the middle height around which the hills swing.
  constexpr int kSize = 128, kHorizon = 80;
  // The title gives only its length in bytes. "Sky Islands" and "Brick Racer" both have 11, so
  // they share one outline and differ in colour.
  const double phase = static_cast<double>(std::string_view(w.title).size());
  // Goes in a straight line from a at t = 0 to b at t = 1 and cuts off the fraction. The
  // subtraction is done in int, so b may be smaller than a; t has to stay within 0 to 1 for the
  // result to fit a byte.
  auto mix = [](std::uint8_t a, std::uint8_t b, double t) { return static_cast<std::uint8_t>(a + (b - a) * t); };
  return encodePng(
      kSize, kSize,
      [&](int x, int y) -> Rgb {
        // The two waves add up to at most 15, so the outline stays between rows 65 and 95.
        const double hill = kHorizon - 10 * std::sin(x * 0.05 + phase) - 5 * std::sin(x * 0.13 + phase * 2);
        if (y >= hill) {
          // The ground darkens with depth, up to 35 percent at 60 rows below the outline. At 30
          // rows the shade is 0.175, which turns a red of 90 into 74.
          const double shade = std::min(1.0, (y - hill) / 60.0) * 0.35;
          return {mix(w.ground.r, 0, shade), mix(w.ground.g, 0, shade), mix(w.ground.b, 0, shade)};
        }
        // The sun is a disc of radius 11 around (96, 28). It ends near row 39, well above the
        // highest possible hill, so the two do not overlap.
        if (std::hypot(x - 96.0, y - 28.0) < 11) return {255, 240, 190};
        // t is 0 at the top and 0.5 at row 80, and stays below 0.6 in the lowest valley. A sky red
        // of 120 becomes 153 at row 40, where t is 0.25.
        const double t = static_cast<double>(y) / kHorizon * 0.5;
        return {mix(w.sky.r, 255, t), mix(w.sky.g, 255, t), mix(w.sky.b, 255, t)};
      },
      "oblar-devserver seed thumbnail");
}

// OR IGNORE skips a user whose id or username is taken, and usernames compare without case. If
// someone else already holds "Nova", the id kNova never enters the table, and the conditions on
// later inserts keep out what refers to it. The password and token columns are not named, so they
// stay NULL.
void seedUsers(SqliteDb& db) {
  for (const auto& u : kUsers) {
    db.run(
        "INSERT OR IGNORE INTO users (id, username, created, bio, balance, avatar) VALUES (?1, ?2, ?3, ?4, "
        "?5, ?6)",
        {u.id, u.username, u.created, u.bio, u.balance, u.avatar});
  }
  // A friendship is stored as two rows, one for each direction, so either user finds the other
  // through user_id.
  for (auto [a, b] : {std::pair(kNova, kAda), std::pair(kAda, kNova)}) {
    // In SQLite, OR IGNORE covers duplicate keys but not broken foreign keys, so the condition has
    // to filter out absent users itself.
    db.run("INSERT OR IGNORE INTO friendships (user_id, friend_id, created) SELECT ?1, ?2, ?3" + kBothUsers,
           {a, b, "2024-02-10T12:00:00Z"});
  }
  db.run("INSERT OR IGNORE INTO friend_requests (sender_id, recipient_id, created) SELECT ?1, ?2, ?3" +
             kBothUsers,
         {kBrick, kPixel, "2024-03-22T09:00:00Z"});
}

// Compares the text of the ids, not the pointers. The authors in kItems are all in kUsers, so the
// fallback is not reached with these tables.
const char* usernameOf(const char* userId) {
  for (const auto& u : kUsers) {
    if (std::string_view(u.id) == userId) return u.username;
  }
  return "";
}

// The generated content of each seed item that has none yet; its block count follows.
void seedItemFiles(SqliteDb& db) {
  for (const auto& i : kItems) {
    // The item may be absent because its author was left out, and a file row would then refer to
    // nothing.
    if (!db.row("SELECT 1 FROM items WHERE id = ?1", {i.id})) continue;
    // A stored file is kept as it is. A row whose file is NULL counts as having none and still
    // gets the generated content.
    if (db.row("SELECT 1 FROM item_files WHERE item_id = ?1 AND file IS NOT NULL", {i.id})) continue;
    auto content = bundle::seededItemContent(std::string(usernameOf(i.authorId)) + "." + i.name);
    // An item for which the bundle gives no content stays in the catalogue without a file from
    // here.
    if (!content) continue;
    ByteData file = writeVoxelFile(*content);
    storeItemFile(db, i.id, std::string(file.begin(), file.end()), false);
  }
}

// Items come before their market facts, and worlds before thumbnails, servers and likes, because
// each later insert tests for the row it refers to.
void seedContent(SqliteDb& db) {
  for (const auto& i : kItems) {
    // A null category has to become an SQL NULL explicitly, since building a string from a null
    // pointer is undefined. ?8 fills both dates.
    db.run(
        "INSERT OR IGNORE INTO items (id, author_id, name, category, description, blocks, views, created, "
        "updated)"
        " SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8 WHERE EXISTS (SELECT 1 FROM users WHERE id = ?2)",
        {i.id, i.authorId, i.name, i.category ? SqlValue(i.category) : nullptr, i.description, i.blocks,
         i.views, i.created});
  }
  for (const auto& m : kMarket) {
    db.run(
        "INSERT OR IGNORE INTO item_market (item_id, current_supply, max_supply, listing_price)"
        " SELECT ?1, ?2, ?3, ?4 WHERE EXISTS (SELECT 1 FROM items WHERE id = ?1)",
        {m.itemId, m.currentSupply, m.maxSupply, m.listingPrice});
  }
  for (const auto& w : kWorlds) {
    // The flag is widened to a 64-bit integer, the form in which whole numbers are bound. The
    // category is not named and stays NULL.
    db.run(
        "INSERT OR IGNORE INTO worlds (id, author_id, title, description, featured, views, created, updated)"
        " SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7 WHERE EXISTS (SELECT 1 FROM users WHERE id = ?2)",
        {w.id, w.authorId, w.title, w.description, std::int64_t{w.featured}, w.views, w.created});
    if (w.thumbnail) {
      db.run("INSERT OR IGNORE INTO world_thumbnails (world_id, image) SELECT ?1, ?2" + kWorldExists,
             {w.id, Blob{thumbnail(w)}});
    }
  }
  // The address is the primary key, so a server already listed under it keeps its row and its
  // counts. The world's id comes first among the values to suit kWorldExists.
  for (const auto& s : kServers) {
    db.run(
        "INSERT OR IGNORE INTO servers (address, world_id, players, max_players, dev_mode)"
        " SELECT ?2, ?1, ?3, ?4, ?5" +
            kWorldExists,
        {s.worldId, s.address, s.players, s.maxPlayers, std::int64_t{s.devMode}});
  }
  // kBothUsers does not fit here because ?2 is a world. The pair is the primary key, so a repeated
  // like is ignored.
  for (const auto& [user, world] : kWorldLikes) {
    db.run(
        "INSERT OR IGNORE INTO world_likes (user_id, world_id) SELECT ?1, ?2"
        " WHERE EXISTS (SELECT 1 FROM users WHERE id = ?1) AND EXISTS (SELECT 1 FROM worlds WHERE id = ?2)",
        {user, world});
  }
  for (const auto& [user, item] : kItemLikes) {
    db.run(
        "INSERT OR IGNORE INTO item_likes (user_id, item_id) SELECT ?1, ?2"
        " WHERE EXISTS (SELECT 1 FROM users WHERE id = ?1) AND EXISTS (SELECT 1 FROM items WHERE id = ?2)",
        {user, item});
  }
}

}  // namespace

// The steps must keep this order: content needs the users' rows, and files need the items' rows.
// One transaction also spares a commit for each insert.
void seedCatalogue(SqliteDb& db) {
  db.transaction([&] {
    seedUsers(db);
    seedContent(db);
    seedItemFiles(db);
  });
}

}  // namespace oblar::devserver
