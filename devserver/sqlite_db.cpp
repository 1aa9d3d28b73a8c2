/*
 * Routes SQL to one writer connection or, while serving, to a reader kept per thread, and groups
 * finished write requests into shared commits. run() and rows() first prepare on the reader; a
 * statement that is not read-only makes enterWrite() take writeMutex, begin the open Batch if
 * needed and set a savepoint. endRequest() releases or undoes that savepoint, counts a kept
 * request in the Batch, frees the mutex and waits on doneCv. commitLoop(), on its own thread,
 * commits the Batch and publishes the result through finishBatch().
 */
#include "devserver/sqlite_db.hpp"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "devserver/sqlite_connection.hpp"

namespace oblar::devserver {

namespace {

// NOMUTEX turns off SQLite's own per-connection locking, so a connection may run statements on one
// thread at a time: writeMutex sees to that for the writer, and a reader belongs to one thread.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;

// How long the committer waits at most for writers that want the writer to join a batch.
constexpr std::chrono::milliseconds kMaxBatchWait{4};

// Writes of requests that end close together, committed at once.
struct Batch {
  bool begun = false;  // BEGIN ran
  int members = 0;     // requests whose writes it holds
  bool done = false, ok = true;
  int code = 0;
  std::string error;
};

// What one serving thread holds.
struct ThreadState {
  std::unique_ptr<SqliteConnection> reader;
  std::unique_lock<std::mutex> writing;  // holds the writer
  std::shared_ptr<Batch> batch;
};

std::string pragmaText(SqliteConnection& c, const char* sql) {
  auto rows = c.rows(c.prepare(sql, {}));
  return rows.empty() ? "" : rows.front().text(0);
}

// Refuses a file that cannot be written or fails its check, then sets WAL and full syncs.
void checkAtStart(SqliteConnection& c, const std::string& path) {
  auto refuse = [&](const std::string& why) -> DbError {
    return DbError(SQLITE_CANTOPEN, "the database file " + path + " " + why);
  };
  if (c.fileReadOnly()) throw refuse("cannot be written (read-only)");
  try {
    std::string check = pragmaText(c, "PRAGMA quick_check");
    if (check != "ok") throw refuse("is damaged (integrity check: " + check + ")");
    if (pragmaText(c, "PRAGMA journal_mode = WAL") != "wal") throw refuse("cannot be put in WAL mode");
    c.script("PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON; BEGIN IMMEDIATE; COMMIT;");
  } catch (const DbError& e) {
    // The low byte of an extended code is its primary code: SQLITE_CORRUPT_INDEX, 779, gives 779 &
    // 0xff = 11, which is SQLITE_CORRUPT.
    int primary = e.code & 0xff;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) throw refuse(std::string("is damaged: ") + e.what());
    // Refusals thrown above carry this plain code and already name the file, so they pass
    // unwrapped.
    if (e.code == SQLITE_CANTOPEN) throw;
    throw refuse(std::string("cannot be written: ") + e.what());
  }
}

}  // namespace

bool DbError::storageFailure() const {
  switch (code & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PROTOCOL:
    case SQLITE_NOMEM:
    case SQLITE_INTERRUPT:
      return true;
    default:
      return false;
  }
}

// Compares the full extended code, since the primary SQLITE_CONSTRAINT also covers NOT NULL and
// foreign key failures.
bool DbError::alreadyTaken() const {
  return code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY;
}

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

// A double loses its fraction (2.9 gives 2, -2.9 gives -2) and text gives 0 without being parsed;
// a column outside the row throws std::out_of_range from at().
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

// SQLite's memory statistics take one lock for every allocation of every connection; the
// service reads none of them. This only takes effect before SQLite's first use.
bool withoutMemoryStatistics() {
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  return true;
}

struct SqliteDb::Impl {
  // The comma expression turns the statistics off before the writer's constructor runs, because
  // opening a connection already counts as SQLite's first use.
  explicit Impl(const std::string& p)
      : path(p), writer((withoutMemoryStatistics(), p), kOpenFlags, &plans) {
    checkAtStart(writer, p);
  }

  ThreadState& state() {
    std::lock_guard lock(threadsMutex);
    auto& s = threads[std::this_thread::get_id()];
    if (!s) s = std::make_unique<ThreadState>();
    return *s;
  }

  SqliteConnection& reader(ThreadState& t) {
    if (!t.reader) {
      auto c = std::make_unique<SqliteConnection>(path, kOpenFlags, &plans);
      c->script("PRAGMA query_only = ON;");
      std::lock_guard lock(threadsMutex);
      t.reader = std::move(c);
    }
    return *t.reader;
  }

  // Takes the writer for the rest of the thread's request, inside the open batch.
  void enterWrite(ThreadState& t) {
    if (t.writing) return;
    // Counted before the lock is asked for, so commitLoop() sees queued writers and holds the
    // batch open for them.
    ++wanting;
    std::unique_lock lock(writeMutex);
    try {
      if (!open->begun) {
        writer.script("BEGIN IMMEDIATE;");
        open->begun = true;
      }
      // The savepoint lets endRequest() undo this request alone while the batch keeps the writes
      // of the others.
      writer.script("SAVEPOINT request;");
    } catch (...) {
      // t is still untouched, so endRequest() will find nothing to end; the local lock frees
      // writeMutex as the exception leaves.
      --wanting;
      batchCv.notify_one();
      throw;
    }
    t.batch = open;
    t.writing = std::move(lock);
  }

  // Under writeMutex: the open batch is over; waiters learn how it went.
  void finishBatch(bool ok, int code, const std::string& error) {
    {
      std::lock_guard lock(doneMutex);
      open->done = true;
      open->ok = ok;
      open->code = code;
      open->error = error;
    }
    doneCv.notify_all();
    open = std::make_shared<Batch>();
  }

  void commitLoop() {
    std::unique_lock lock(writeMutex);
    for (;;) {
      batchCv.wait(lock, [&] { return stopping || open->members > 0; });
      if (open->members == 0) break;
      // Writers that asked for the writer meanwhile join this batch (they could not write
      // during its sync anyway), for a short while at most under a steady stream of them.
      batchCv.wait_for(lock, kMaxBatchWait, [&] { return stopping || wanting == 0; });
      try {
        // Even a wait that timed out returns only with the mutex, so COMMIT never lands in the
        // middle of a request. If A ends while B is queued, wanting is 1; once B has joined and
        // ended it is 0, and one COMMIT stores both.
        writer.script("COMMIT;");
        finishBatch(true, 0, "");
      } catch (const DbError& e) {
        if (writer.inTransaction()) writer.script("ROLLBACK;");
        finishBatch(false, e.code, e.what());
      }
    }
    // A batch whose requests were all undone has no members and is not committed above; its
    // transaction must be closed before unbatched calls use the writer again.
    if (open->begun && writer.inTransaction()) writer.script("ROLLBACK;");
    open = std::make_shared<Batch>();
  }

  std::string path;
  PlanObserver plans;
  SqliteConnection writer;
  bool serving = false;  // changed only while no request runs

  std::mutex writeMutex;  // owns the writer and open while serving
  std::condition_variable batchCv;
  std::atomic<int> wanting{0};  // threads waiting for or holding the writer
  std::shared_ptr<Batch> open = std::make_shared<Batch>();
  bool stopping = false;
  std::thread committer;

  // Kept apart from writeMutex, so requests waiting for their commit do not hold up the next
  // writer.
  std::mutex doneMutex;
  std::condition_variable doneCv;

  std::mutex threadsMutex;
  std::unordered_map<std::thread::id, std::unique_ptr<ThreadState>> threads;
};

SqliteDb::SqliteDb(const std::string& path) : impl_(std::make_unique<Impl>(path)) {}

SqliteDb::~SqliteDb() { stopServing(); }

void SqliteDb::script(const char* sql) {
  if (!impl_->serving) return impl_->writer.script(sql);
  ThreadState& t = impl_->state();
  impl_->enterWrite(t);
  impl_->writer.script(sql);
}

int SqliteDb::run(std::string_view sql, std::initializer_list<SqlValue> params) {
  auto& w = impl_->writer;
  if (!impl_->serving) return w.run(w.prepare(sql, params));
  ThreadState& t = impl_->state();
  // Once the thread holds the writer its reads go there too, because a reader would not show its
  // own uncommitted writes.
  if (!t.writing) {
    // Prepared here to learn whether it writes; a statement belongs to its connection, so a
    // writing one is prepared again on the writer.
    auto s = impl_->reader(t).prepare(sql, params);
    if (SqliteConnection::readOnly(s)) return impl_->reader(t).run(std::move(s));
    impl_->enterWrite(t);
  }
  return w.run(w.prepare(sql, params));
}

std::vector<Row> SqliteDb::rows(std::string_view sql, std::initializer_list<SqlValue> params) {
  auto& w = impl_->writer;
  if (!impl_->serving) return w.rows(w.prepare(sql, params));
  ThreadState& t = impl_->state();
  if (!t.writing) {
    auto s = impl_->reader(t).prepare(sql, params);
    if (SqliteConnection::readOnly(s)) return impl_->reader(t).rows(std::move(s));
    impl_->enterWrite(t);
  }
  return w.rows(w.prepare(sql, params));
}

std::optional<Row> SqliteDb::row(std::string_view sql, std::initializer_list<SqlValue> params) {
  auto all = rows(sql, params);
  if (all.empty()) return std::nullopt;
  return std::move(all.front());
}

void SqliteDb::transaction(const std::function<void()>& body) {
  auto& w = impl_->writer;
  if (!impl_->serving) {
    w.script("BEGIN IMMEDIATE;");
    try {
      body();
    } catch (...) {
      if (w.inTransaction()) w.script("ROLLBACK;");
      throw;
    }
    w.script("COMMIT;");
    return;
  }
  impl_->enterWrite(impl_->state());
  // Calls can nest while serving, since ROLLBACK TO and RELEASE pick the newest savepoint of that
  // name; outside serving a nested call fails at BEGIN.
  w.script("SAVEPOINT part;");
  try {
    body();
  } catch (...) {
    // ROLLBACK TO undoes the writes but leaves the savepoint in place, hence the RELEASE.
    if (w.inTransaction()) w.script("ROLLBACK TO part; RELEASE part;");
    throw;
  }
  w.script("RELEASE part;");
}

void SqliteDb::startServing() {
  if (impl_->serving) return;
  impl_->stopping = false;
  impl_->serving = true;
  impl_->committer = std::thread([impl = impl_.get()] { impl->commitLoop(); });
}

void SqliteDb::stopServing() {
  if (!impl_->serving) return;
  {
    // Set under the mutex so commitLoop() cannot check its condition just before and then sleep
    // through the notification.
    std::lock_guard lock(impl_->writeMutex);
    impl_->stopping = true;
  }
  impl_->batchCv.notify_all();
  impl_->committer.join();
  std::lock_guard lock(impl_->threadsMutex);
  impl_->threads.clear();
  impl_->serving = false;
}

void SqliteDb::endRequest(bool keep) {
  if (!impl_->serving) return;
  ThreadState& t = impl_->state();
  if (!t.writing) return;
  auto& w = impl_->writer;
  bool lost = false;
  try {
    w.script(keep ? "RELEASE request;" : "ROLLBACK TO request; RELEASE request;");
  } catch (const DbError&) {
    lost = true;
  }
  std::shared_ptr<Batch> batch = std::move(t.batch);
  // A failed statement can undo the whole batch: nobody in it may be told it is stored.
  if (lost || !w.inTransaction()) {
    lost = true;
    if (w.inTransaction()) w.script("ROLLBACK;");
    if (impl_->open == batch) impl_->finishBatch(false, SQLITE_IOERR, "the batch was lost");
  } else if (keep) {
    ++batch->members;
  }
  --impl_->wanting;
  // Must come before the wait below, because commitLoop() needs this mutex to commit the batch.
  t.writing.unlock();
  t.writing = {};
  impl_->batchCv.notify_one();
  if (!keep && !lost) return;
  std::unique_lock lock(impl_->doneMutex);
  impl_->doneCv.wait(lock, [&] { return batch->done; });
  if (keep && !batch->ok) throw DbError(batch->code, batch->error);
}

void SqliteDb::interrupt() {
  // Called without writeMutex, as the thread running the statement to be stopped may hold it.
  impl_->writer.interrupt();
  std::lock_guard lock(impl_->threadsMutex);
  for (auto& [id, t] : impl_->threads) {
    if (t->reader) t->reader->interrupt();
  }
}

void SqliteDb::observePlans(PlanObserver observer) { impl_->plans = std::move(observer); }

}  // namespace oblar::devserver
