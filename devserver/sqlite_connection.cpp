/*
 * Wraps one SQLite handle: prepare finds or compiles a statement and binds its values, then rows
 * or run takes it over and steps it to the end. Dropping the statement hands it back to a cache
 * keyed by SQL text, or finalizes it if it was not cached. SQLite error codes from these steps
 * become DbError. Statements must be gone before their connection, since they point into its
 * cache.
 */
#include "devserver/sqlite_connection.hpp"

#include <sqlite3.h>

namespace oblar::devserver {

namespace {

SqlValue column(sqlite3_stmt* s, int i) {
  switch (sqlite3_column_type(s, i)) {
    case SQLITE_INTEGER:
      return static_cast<std::int64_t>(sqlite3_column_int64(s, i));
    case SQLITE_FLOAT:
      return sqlite3_column_double(s, i);
    // The text is fetched before its length, because the fetch may convert it and change the byte
    // count. Using the length keeps zero bytes inside the text.
    case SQLITE_TEXT: {
      auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
      return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s, i)));
    }
    case SQLITE_BLOB: {
      // SQLite gives a null pointer for a blob of length zero, and std::string must not be built
      // from one.
      auto* p = static_cast<const char*>(sqlite3_column_blob(s, i));
      return Blob{std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(s, i)))};
    }
    default:
      return nullptr;
  }
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, because the caller's values may be gone before the
// statement is stepped.
int bind(sqlite3_stmt* s, int i, const SqlValue& p) {
  if (std::holds_alternative<std::nullptr_t>(p)) return sqlite3_bind_null(s, i);
  if (auto* n = std::get_if<std::int64_t>(&p)) return sqlite3_bind_int64(s, i, *n);
  if (auto* d = std::get_if<double>(&p)) return sqlite3_bind_double(s, i, *d);
  if (auto* t = std::get_if<std::string>(&p))
    return sqlite3_bind_text64(s, i, t->data(), t->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  const auto& b = std::get<Blob>(p).bytes;
  return sqlite3_bind_blob64(s, i, b.data(), b.size(), SQLITE_TRANSIENT);
}

}  // namespace

// The pointer to the cache entry stays valid while the map grows, since unordered_map does not
// move its elements.
void SqliteConnection::StatementDeleter::operator()(sqlite3_stmt* s) const {
  if (!kept) {
    sqlite3_finalize(s);
    return;
  }
  sqlite3_reset(s);  // ends its read, so no old snapshot stays open
  sqlite3_clear_bindings(s);
  kept->inUse = false;
}

SqliteConnection::SqliteConnection(const std::string& path, int flags, const PlanObserver* plans)
    : plans_(plans) {
  int code = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  // A failed open can still leave a handle that must be closed here, as no destructor runs after a
  // throwing constructor. The message is copied first because it belongs to the handle.
  if (code != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw DbError(code, "cannot open the database file " + path + ": " + message);
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 2000);
}

SqliteConnection::~SqliteConnection() {
  // Finalized first, since sqlite3_close refuses a connection that still has statements.
  for (auto& [sql, k] : kept_) sqlite3_finalize(k.statement);
  sqlite3_close(db_);
}

void SqliteConnection::raise(int code) const { throw DbError(code, sqlite3_errmsg(db_)); }

void SqliteConnection::script(const char* sql) {
  char* error = nullptr;
  int code = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
  if (code != SQLITE_OK) {
    std::string message = error ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    throw DbError(sqlite3_extended_errcode(db_), message);
  }
}

SqliteConnection::Statement SqliteConnection::prepare(std::string_view sql,
                                                      std::initializer_list<SqlValue> params) {
  Statement s;
  auto found = kept_.find(sql);
  if (found != kept_.end() && !found->second.inUse) {
    found->second.inUse = true;
    s = Statement(found->second.statement, StatementDeleter{&found->second});
  } else {
    // A text in use already (nested) or past the bound gets a statement of its own.
    sqlite3_stmt* raw = nullptr;
    // Only a text not yet in the cache is kept, and only below kMaxKept; a nested use of a cached
    // text is compiled separately.
    const bool keep = found == kept_.end() && kept_.size() < kMaxKept;
    int code = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), keep ? SQLITE_PREPARE_PERSISTENT : 0,
                                  &raw, nullptr);
    if (code != SQLITE_OK) raise(code);
    if (keep && raw) {
      Kept& k = kept_.emplace(std::string(sql), Kept{raw, true}).first->second;
      s = Statement(raw, StatementDeleter{&k});
    } else {
      s = Statement(raw);
    }
  }
  sqlite3_stmt* raw = s.get();
  int code;
  int i = 1;
  // SQLite numbers parameters from 1. If a bind fails, the throw releases s, which returns a
  // cached statement for reuse.
  for (const auto& p : params) {
    if ((code = bind(raw, i++, p)) != SQLITE_OK) raise(code);
  }
  return s;
}

bool SqliteConnection::readOnly(const Statement& s) { return sqlite3_stmt_readonly(s.get()) != 0; }

// The plan of the statement, with its values written in, for the observer.
void SqliteConnection::observe(sqlite3_stmt* s) {
  if (!plans_ || !*plans_) return;
  char* expanded = sqlite3_expanded_sql(s);
  if (!expanded) return;
  std::string explain = std::string("EXPLAIN QUERY PLAN ") + expanded;
  sqlite3_free(expanded);
  sqlite3_stmt* raw = nullptr;
  // A failed plan is dropped silently, so that observing does not make the query itself fail.
  if (sqlite3_prepare_v2(db_, explain.c_str(), -1, &raw, nullptr) != SQLITE_OK) return;
  Statement plan(raw);
  std::vector<std::string> lines;
  while (sqlite3_step(raw) == SQLITE_ROW) {
    lines.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(raw, 3)));
  }
  (*plans_)(sqlite3_sql(s), lines);
}

std::vector<Row> SqliteConnection::rows(Statement s) {
  observe(s.get());
  std::vector<Row> out;
  int code;
  while ((code = sqlite3_step(s.get())) == SQLITE_ROW) {
    std::vector<SqlValue> values;
    int n = sqlite3_column_count(s.get());
    values.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) values.push_back(column(s.get(), i));
    out.emplace_back(std::move(values));
  }
  // raise reads the error message while s is still alive, before the reset that follows its
  // release.
  if (code != SQLITE_DONE) raise(code);
  return out;
}

int SqliteConnection::run(Statement s) {
  observe(s.get());
  int code;
  while ((code = sqlite3_step(s.get())) == SQLITE_ROW) {
  }
  if (code != SQLITE_DONE) raise(code);
  // SQLite counts the latest INSERT, UPDATE or DELETE, so after another kind of statement this
  // number is left from an earlier one.
  return sqlite3_changes(db_);
}

bool SqliteConnection::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

bool SqliteConnection::fileReadOnly() const { return sqlite3_db_readonly(db_, "main") == 1; }

// May be called from another thread while the connection is open; the running statement then stops
// with an error, which rows or run throws.
void SqliteConnection::interrupt() { sqlite3_interrupt(db_); }

}  // namespace oblar::devserver
