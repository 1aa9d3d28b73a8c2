// A thin SQLite connection: constant SQL text, every value bound as a parameter.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace oblar::devserver {

struct DbError : std::runtime_error {
  DbError(int code, const std::string& what) : std::runtime_error(what), code(code) {}
  int code;  // the SQLite result code
};

// A parameter or a column value. A blob is a std::string wrapped in Blob.
struct Blob {
  std::string bytes;
};
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string, Blob>;

// An optional text as a parameter: absent binds NULL.
SqlValue orNull(const std::optional<std::string>& text);

class Row {
 public:
  explicit Row(std::vector<SqlValue> values) : values_(std::move(values)) {}
  bool isNull(int column) const;
  std::string text(int column) const;  // "" for NULL
  std::optional<std::string> optionalText(int column) const;
  std::int64_t integer(int column) const;  // 0 for NULL
  std::string blob(int column) const;

 private:
  std::vector<SqlValue> values_;
};

class SqliteDb {
 public:
  explicit SqliteDb(const std::string& path);
  ~SqliteDb();
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  // Runs a script of constant statements without parameters (the schema).
  void script(const char* sql);
  // Runs one statement; gives the number of rows it changed.
  int run(std::string_view sql, std::initializer_list<SqlValue> params = {});
  std::vector<Row> rows(std::string_view sql, std::initializer_list<SqlValue> params = {});
  std::optional<Row> row(std::string_view sql, std::initializer_list<SqlValue> params = {});

  // Runs body inside a transaction, rolled back when body throws.
  void transaction(const std::function<void()>& body);

 private:
  sqlite3_stmt* prepare(std::string_view sql, std::initializer_list<SqlValue> params);
  [[noreturn]] void raise(int code) const;
  sqlite3* db_ = nullptr;
};

}  // namespace oblar::devserver
