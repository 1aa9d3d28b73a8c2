/*
 * Brings a SQLite database to the table layout the routes query, going by the number in its
 * user_version. A new database gets its tables, version and indexes in one transaction. One that
 * already has the current version gets just the later tables and the indexes, whose statements can
 * be repeated without harm to existing data. A database with another version is refused before a
 * table is touched.
 */
#include "devserver/schema.hpp"

namespace oblar::devserver {

namespace {

constexpr int kSchemaVersion = 1;

// Dates are ISO 8601 UTC texts; the avatar is a JSON record text.
constexpr const char* kSchema = R"sql(
CREATE TABLE users (
  id TEXT PRIMARY KEY,
  username TEXT NOT NULL UNIQUE COLLATE NOCASE,
  dob TEXT,
  password_hash TEXT,
  token_hash TEXT,
  created TEXT NOT NULL,
  bio TEXT, discord TEXT, x TEXT, tiktok TEXT, github TEXT,
  balance INTEGER NOT NULL DEFAULT 0,
  avatar TEXT NOT NULL DEFAULT '{}'
);
CREATE TABLE username_keys (
  key_hash TEXT PRIMARY KEY,
  username TEXT NOT NULL COLLATE NOCASE,
  issued INTEGER NOT NULL
);
CREATE TABLE friend_requests (
  sender_id TEXT NOT NULL REFERENCES users(id),
  recipient_id TEXT NOT NULL REFERENCES users(id),
  created TEXT NOT NULL,
  PRIMARY KEY (sender_id, recipient_id)
);
CREATE TABLE friendships (
  user_id TEXT NOT NULL REFERENCES users(id),
  friend_id TEXT NOT NULL REFERENCES users(id),
  created TEXT NOT NULL,
  PRIMARY KEY (user_id, friend_id)
);
CREATE TABLE items (
  id TEXT PRIMARY KEY,
  author_id TEXT NOT NULL REFERENCES users(id),
  name TEXT NOT NULL COLLATE NOCASE,
  category TEXT,
  description TEXT NOT NULL DEFAULT '',
  blocks INTEGER NOT NULL DEFAULT 1,
  views INTEGER NOT NULL DEFAULT 0,
  created TEXT NOT NULL,
  updated TEXT NOT NULL,
  UNIQUE (author_id, name)
);
CREATE TABLE worlds (
  id TEXT PRIMARY KEY,
  author_id TEXT NOT NULL REFERENCES users(id),
  title TEXT NOT NULL COLLATE NOCASE,
  category TEXT,
  description TEXT NOT NULL DEFAULT '',
  featured INTEGER NOT NULL DEFAULT 0,
  views INTEGER NOT NULL DEFAULT 0,
  created TEXT NOT NULL,
  updated TEXT NOT NULL,
  UNIQUE (author_id, title)
);
CREATE TABLE world_thumbnails (
  world_id TEXT PRIMARY KEY REFERENCES worlds(id),
  image BLOB NOT NULL
);
CREATE TABLE servers (
  address TEXT PRIMARY KEY,
  world_id TEXT NOT NULL REFERENCES worlds(id),
  players INTEGER NOT NULL DEFAULT 0,
  max_players INTEGER NOT NULL DEFAULT 0,
  dev_mode INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE world_likes (
  user_id TEXT NOT NULL REFERENCES users(id),
  world_id TEXT NOT NULL REFERENCES worlds(id),
  PRIMARY KEY (user_id, world_id)
);
CREATE TABLE item_likes (
  user_id TEXT NOT NULL REFERENCES users(id),
  item_id TEXT NOT NULL REFERENCES items(id),
  PRIMARY KEY (user_id, item_id)
);
)sql";

// Added after the first layout: also made in a database of that layout when it opens.
constexpr const char* kItemFilesSchema = R"sql(
CREATE TABLE IF NOT EXISTS item_files (
  item_id TEXT PRIMARY KEY REFERENCES items(id),
  file BLOB,
  tag TEXT,
  thumbnail BLOB
);
CREATE TABLE IF NOT EXISTS item_market (
  item_id TEXT PRIMARY KEY REFERENCES items(id),
  current_supply INTEGER NOT NULL DEFAULT 0,
  max_supply INTEGER NOT NULL DEFAULT 0,
  listing_price INTEGER NOT NULL DEFAULT 0
);
)sql";

// Every count and join of the routes reads an index; made on every start, so older files get
// them too.
constexpr const char* kIndexes = R"sql(
CREATE INDEX IF NOT EXISTS world_likes_by_world ON world_likes (world_id);
CREATE INDEX IF NOT EXISTS item_likes_by_item ON item_likes (item_id);
CREATE INDEX IF NOT EXISTS worlds_by_updated ON worlds (updated);
CREATE INDEX IF NOT EXISTS items_by_updated ON items (updated);
CREATE INDEX IF NOT EXISTS worlds_featured ON worlds (featured) WHERE featured = 1;
CREATE INDEX IF NOT EXISTS servers_by_world ON servers (world_id);
CREATE INDEX IF NOT EXISTS friend_requests_by_recipient ON friend_requests (recipient_id);
CREATE INDEX IF NOT EXISTS username_keys_by_name ON username_keys (username);
CREATE INDEX IF NOT EXISTS username_keys_by_issued ON username_keys (issued);
)sql";

}  // namespace

// SQLite reports user_version 0 for a database where nobody has set it, and that is what counts as
// new here.
bool prepareSchema(SqliteDb& db) {
  auto version = db.row("PRAGMA user_version");
  // Both scripts use IF NOT EXISTS throughout, so running them on each start adds what is absent
  // and keeps existing rows.
  if (version && version->integer(0) == kSchemaVersion) {
    db.script(kItemFilesSchema);
    db.script(kIndexes);
    return false;
  }
  // A version such as 2 stops here, because creating or reading tables of an unknown layout could
  // damage or misread the data.
  if (version && version->integer(0) != 0) throw DbError(0, "the database has an unknown layout version");
  // kSchema uses plain CREATE TABLE and would fail on tables left from a half-finished first
  // start, so the steps stand or fall together. The indexes come last because they name tables
  // made by the first script.
  db.transaction([&] {
    db.script(kSchema);
    db.script(kItemFilesSchema);
    // The version belongs to the database file and takes part in the transaction, so it is not set
    // unless the tables are there too.
    db.script("PRAGMA user_version = 1;");
    db.script(kIndexes);
  });
  return true;
}

}  // namespace oblar::devserver
