#include "devserver/sqlite_db.hpp"

#include <sqlite3.h>

#include <memory>

namespace oblar::devserver {

namespace {

struct StatementDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

SqlValue column(sqlite3_stmt* s, int i) {
  switch (sqlite3_column_type(s, i)) {
    case SQLITE_INTEGER:
      return static_cast<std::int64_t>(sqlite3_column_int64(s, i));
    case SQLITE_FLOAT:
      return sqlite3_column_double(s, i);
    case SQLITE_TEXT: {
      auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
      return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s, i)));
    }
    case SQLITE_BLOB: {
      auto* p = static_cast<const char*>(sqlite3_column_blob(s, i));
      return Blob{std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(s, i)))};
    }
    default:
      return nullptr;
  }
}

}  // namespace

SqlValue orNull(const std::optional<std::string>& text) {
  if (text) return *text;
  return nullptr;
}

bool Row::isNull(int c) const { return std::holds_alternative<std::nullptr_t>(values_.at(c)); }

std::string Row::text(int c) const { return optionalText(c).value_or(""); }

std::optional<std::string> Row::optionalText(int c) const {
  const auto& v = values_.at(c);
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  return std::nullopt;
}

std::int64_t Row::integer(int c) const {
  const auto& v = values_.at(c);
  if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
  if (auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
  return 0;
}

std::string Row::blob(int c) const {
  const auto& v = values_.at(c);
  if (auto* b = std::get_if<Blob>(&v)) return b->bytes;
  if (auto* s = std::get_if<std::string>(&v)) return *s;
  return {};
}

SqliteDb::SqliteDb(const std::string& path) {
  int code = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (code != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw DbError(code, "cannot open database " + path + ": " + message);
  }
  sqlite3_busy_timeout(db_, 2000);
  script("PRAGMA foreign_keys = ON;");
}

SqliteDb::~SqliteDb() { sqlite3_close(db_); }

void SqliteDb::raise(int code) const { throw DbError(code, sqlite3_errmsg(db_)); }

void SqliteDb::script(const char* sql) {
  char* error = nullptr;
  int code = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
  if (code != SQLITE_OK) {
    std::string message = error ? error : "error";
    sqlite3_free(error);
    throw DbError(code, message);
  }
}

sqlite3_stmt* SqliteDb::prepare(std::string_view sql, std::initializer_list<SqlValue> params) {
  sqlite3_stmt* s = nullptr;
  int code = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &s, nullptr);
  if (code != SQLITE_OK) raise(code);
  Statement guard(s);
  int i = 1;
  for (const auto& p : params) {
    if (std::holds_alternative<std::nullptr_t>(p)) {
      code = sqlite3_bind_null(s, i);
    } else if (auto* n = std::get_if<std::int64_t>(&p)) {
      code = sqlite3_bind_int64(s, i, *n);
    } else if (auto* d = std::get_if<double>(&p)) {
      code = sqlite3_bind_double(s, i, *d);
    } else if (auto* t = std::get_if<std::string>(&p)) {
      code = sqlite3_bind_text64(s, i, t->data(), t->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else {
      const auto& b = std::get<Blob>(p).bytes;
      code = sqlite3_bind_blob64(s, i, b.data(), b.size(), SQLITE_TRANSIENT);
    }
    if (code != SQLITE_OK) raise(code);
    ++i;
  }
  return guard.release();
}

int SqliteDb::run(std::string_view sql, std::initializer_list<SqlValue> params) {
  Statement s(prepare(sql, params));
  int code;
  while ((code = sqlite3_step(s.get())) == SQLITE_ROW) {
  }
  if (code != SQLITE_DONE) raise(code);
  return sqlite3_changes(db_);
}

std::vector<Row> SqliteDb::rows(std::string_view sql, std::initializer_list<SqlValue> params) {
  Statement s(prepare(sql, params));
  std::vector<Row> out;
  int code;
  while ((code = sqlite3_step(s.get())) == SQLITE_ROW) {
    std::vector<SqlValue> values;
    int n = sqlite3_column_count(s.get());
    for (int i = 0; i < n; ++i) values.push_back(column(s.get(), i));
    out.emplace_back(std::move(values));
  }
  if (code != SQLITE_DONE) raise(code);
  return out;
}

std::optional<Row> SqliteDb::row(std::string_view sql, std::initializer_list<SqlValue> params) {
  auto all = rows(sql, params);
  if (all.empty()) return std::nullopt;
  return std::move(all.front());
}

void SqliteDb::transaction(const std::function<void()>& body) {
  script("BEGIN IMMEDIATE;");
  try {
    body();
  } catch (...) {
    script("ROLLBACK;");
    throw;
  }
  script("COMMIT;");
}

}  // namespace oblar::devserver
