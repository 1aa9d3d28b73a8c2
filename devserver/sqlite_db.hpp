// The service's database: one SQLite file in WAL mode, shared by the threads that serve
// requests. Constant SQL text, every value bound as a parameter.
//
// Before startServing() every call runs on one connection, as it comes (start-up, tools;
// one thread at a time). While serving, each thread reads on a connection of its own, so
// readers never wait for writers; a thread's first write takes the writer connection until
// its request ends (endRequest), and the writes of requests ending together are committed
// with one disk sync. endRequest returns once that commit is durable.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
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
  int code;  // the SQLite (extended) result code
  // The storage failed (full, unwritable, damaged, held by another program), not the request.
  bool storageFailure() const;
  // A unique or primary key was already taken.
  bool alreadyTaken() const;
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

// Sees each statement's query plan (SQL text, plan lines) before it runs; for tests.
using PlanObserver = std::function<void(const std::string& sql, const std::vector<std::string>& plan)>;

class SqliteDb {
 public:
  // Opens (creating when missing) a database that can be written and passes its integrity
  // check; throws DbError with a message naming the file otherwise.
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

  void startServing();
  // Commits what requests left and closes the readers; once no request runs.
  void stopServing();
  // Ends the calling thread's request: its writes are kept (or undone) and, when kept, waits
  // until they are durable. Throws DbError when the commit holding them failed.
  void endRequest(bool keep);
  // Stops every running statement (they fail with SQLITE_INTERRUPT).
  void interrupt();
  void observePlans(PlanObserver observer);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace oblar::devserver
