// One SQLite connection: constant SQL text, every value bound as a parameter. SqliteDb
// (sqlite_db.hpp) shares these between the threads that serve requests.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "devserver/sqlite_db.hpp"

namespace oblar::devserver {

// Prepared statements are kept by their SQL text and reused (reset, their values cleared) once
// the statement in hand is done with: a request's statements cost a look-up, not a compile.
class SqliteConnection {
 public:
  struct Kept {
    sqlite3_stmt* statement = nullptr;
    bool inUse = false;
  };
  struct StatementDeleter {
    Kept* kept = nullptr;  // null: not kept, finalized
    void operator()(sqlite3_stmt* s) const;
  };
  using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

  // flags are SQLite open flags; extended result codes are on.
  SqliteConnection(const std::string& path, int flags, const PlanObserver* plans);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  void script(const char* sql);
  Statement prepare(std::string_view sql, std::initializer_list<SqlValue> params);
  static bool readOnly(const Statement& s);
  // Steps the statement to its end: its rows, and the number of rows it changed.
  std::vector<Row> rows(Statement s);
  int run(Statement s);

  bool inTransaction() const;
  bool fileReadOnly() const;
  void interrupt();
  [[noreturn]] void raise(int code) const;

 private:
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  static constexpr std::size_t kMaxKept = 512;

  void observe(sqlite3_stmt* s);
  sqlite3* db_ = nullptr;
  const PlanObserver* plans_;
  std::unordered_map<std::string, Kept, TextHash, std::equal_to<>> kept_;  // by SQL text
};

}  // namespace oblar::devserver
