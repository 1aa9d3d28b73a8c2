/*
 * Checks what the service keeps on disk and how it behaves when the disk or the database file
 * fails it. Tests on the shared server fixture write over HTTP, restart the server and read back,
 * so what they see after the restart has come from the database. The refused-database tests build
 * a server directly on a file they have spoiled and look at the exception text. The failure tests
 * break storage under a running server, with a process-wide file size limit or a second connection
 * holding the write lock, and then expect writes to resume without a restart.
 */
#include <gmock/gmock.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <future>
#include <thread>

#include "devserver/sqlite_db.hpp"
#include "devserver_fixture.hpp"

namespace oblar::devserver::testing {
namespace {

using StorageTest = DevServerTest;

// The seed gives Sky Islands three likes, so 4 is those plus sam's: a seed applied again over the
// stored data could lose the fourth.
TEST_F(StorageTest, DataOutlivesARestartAndTheSeedIsNotRepeated) {
  Account sam = signUp("sam");
  std::string id = post("/worlddrafts", json{{"title", "Keep Me"}}, &sam).value()["id"];
  patch("/worlds/" + std::string(kSeedSkyIslands) + "/likes", json{{"value", true}}, &sam);
  restartServer();
  EXPECT_EQ(get("/worlds/" + id, &sam).value()["world"]["title"], "Keep Me");
  EXPECT_EQ(get("/worlds/" + std::string(kSeedSkyIslands), &sam).value()["world"]["likes"], 4);
  EXPECT_EQ(get("/worlds?category=featured").value()["worlds"].size(), 3u);
}

// Writers that arrive while a batch syncs join the next one: every acknowledged write is kept,
// and a failed one (a taken title) takes nothing of the others with it.
TEST_F(StorageTest, ConcurrentWritersAreAllKept) {
  // Each writer makes 12 drafts with the same titles as the others, which works because a title
  // has to be unique only per author. kEach must stay even: the last round, i = 11, then sends a
  // like of false and leaves the seed's count at 3.
  constexpr int kWriters = 8, kEach = 12;
  std::vector<Account> writers;
  for (int w = 0; w < kWriters; ++w) writers.push_back(signUp("writer" + std::to_string(w)));
  std::vector<std::thread> threads;
  // Sized before the threads start, and each thread touches only its own element, so the counters
  // need no lock.
  std::vector<int> kept(kWriters, 0), refused(kWriters, 0);
  for (int w = 0; w < kWriters; ++w) {
    // w is captured by value because the loop goes on changing it; the rest is captured by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, w] {
      for (int i = 0; i < kEach; ++i) {
        int status = post("/worlddrafts", json{{"title", "World " + std::to_string(i)}}, &writers[w]).status;
        status == 200 ? ++kept[w] : ++refused[w];
        patch("/worlds/" + std::string(kSeedSkyIslands) + "/likes", json{{"value", i % 2 == 0}}, &writers[w]);
      }
      // Here 409 is the right answer, as the writer already has a World 0; another status counts
      // as a refusal and fails the check for zero below.
      refused[w] += post("/worlddrafts", json{{"title", "World 0"}}, &writers[w]).status == 409 ? 0 : 1;
    });
  }
  for (auto& t : threads) t.join();
  restartServer();
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_EQ(kept[w], kEach);
    EXPECT_EQ(refused[w], 0);
    // The page size is far above 12, so one page shows both lost and doubled drafts.
    auto drafts = get("/worlddrafts?perpage=1000&repo=" + writers[w].username).value()["worlds"];
    EXPECT_EQ(drafts.size(), static_cast<std::size_t>(kEach)) << writers[w].username;
  }
  // Each writer's last like was a removal: the seed's own likes are what is left.
  EXPECT_EQ(get("/worlds/" + std::string(kSeedSkyIslands)).value()["world"]["likes"], 3);
}

// Lets a test choose the seed mode and change it between two starts: options() reads the member
// each time it is called.
class UnseededTest : public DevServerTest {
 protected:
  DevServerOptions options() override {
    DevServerOptions o = DevServerTest::options();
    o.seed = seed;
    return o;
  }
  SeedMode seed = SeedMode::Never;
};

TEST_F(UnseededTest, NeverSeedsThenAlwaysAddsTheCatalogue) {
  EXPECT_EQ(get("/worlds").value(), json({{"worlds", json::array()}}));
  Account nova = signUp("nova");  // a seed name, taken before seeding
  // Seeding works around accounts that already exist. Nova keeps the id she signed up with, and
  // the catalogue's content under her name is skipped, so two of the three featured worlds appear.
  seed = SeedMode::Always;
  restartServer();
  EXPECT_EQ(get("/users?username=nova").value()["id"], nova.id);
  EXPECT_EQ(get("/worlds?category=featured").value()["worlds"].size(), 2u);  // nova's seed worlds stay out
  EXPECT_EQ(get("/itemdrafts?repo=nova").value()["results"].size(), 0u);
}

}  // namespace
}  // namespace oblar::devserver::testing

namespace oblar::devserver::testing {
namespace {

// A folder of its own for a database that the service is to refuse.
class RefusedDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "oblar-devserver-XXXXXX").string();
    // mkdtemp replaces the X's inside pattern itself, so the folder's name is read from it only
    // after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "devserver.db").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The message the service refuses to start with, or "" when it starts.
  std::string refusal() {
    // Constructing the server is enough to get the refusal; start() is not called. The server is
    // destroyed again at the end of the try block, before "" is returned.
    try {
      DevServer server({.dbPath = path_});
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
  // The server is gone when this returns, so a test can alter the file with no server running on
  // it.
  void makeDatabase() {
    DevServer server({.dbPath = path_});
    server.start();
  }

  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(RefusedDatabaseTest, DamagedFilesAreRefusedWithAClearMessage) {
  {
    // The inner scope closes the stream, which puts the bytes in the file before the service opens
    // it.
    std::ofstream garbage(path_, std::ios::binary);
    garbage << std::string(8192, '\x5a');
  }
  EXPECT_THAT(refusal(), ::testing::HasSubstr("the database file " + path_ + " is damaged"));
  std::filesystem::remove(path_);
  makeDatabase();
  {
    // The pages of the tables overwritten after the first.
    std::fstream file(path_, std::ios::binary | std::ios::in | std::ios::out);
    // Bytes 8192 to 20479 are overwritten. The SQLite header at the start of the file stays
    // intact, so this damage is found further in than that of the garbage file above. Opening with
    // both in and out keeps the rest of the content.
    file.seekp(4096 * 2);
    file << std::string(4096 * 3, '\x7f');
  }
  EXPECT_THAT(refusal(), ::testing::HasSubstr("is damaged"));
}

TEST_F(RefusedDatabaseTest, AFileThatCannotBeWrittenIsRefused) {
  makeDatabase();
  // mkdtemp makes a folder only its owner can enter. The child that drops root must still reach
  // the file, so others get read and enter rights, but no right to write.
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                         std::filesystem::perms::others_exec);
  std::filesystem::permissions(path_, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                          std::filesystem::perms::others_read);
  // This style runs the test binary anew for the child instead of going on in a fork of a process
  // that has already run a server.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // As a user without the right to write it (root writes everything, so the child drops it).
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(2);
        std::string why = refusal();
        std::fprintf(stderr, "%s\n", why.c_str());
        std::_Exit(why.empty() ? 0 : 3);
      },
      ::testing::ExitedWithCode(3), "cannot be written");
}

class StorageFailureTest : public DevServerTest {
 protected:
  // The limit holds for the whole process, so it is lifted before the base class cleans up and
  // before later tests run.
  void TearDown() override {
    liftFileLimit();
    DevServerTest::TearDown();
  }
  // Files of this process cannot grow past their size now: a full disk.
  void limitFiles() {
    // By default SIGXFSZ ends the process; when it is ignored, the write fails with an error the
    // service can report.
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    std::uintmax_t largest = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      largest = std::max(largest, std::filesystem::file_size(entry.path()));
    rlimit small = saved_;
    // The limit counts per file, so the largest one can still grow by 64 KiB. Only the soft limit
    // is lowered, which lets an unprivileged process raise it again.
    small.rlim_cur = static_cast<rlim_t>(largest + 64 * 1024);
    setrlimit(RLIMIT_FSIZE, &small);
    limited_ = true;
  }
  void liftFileLimit() {
    // Without the flag, a test that never set a limit would apply the zeroed saved_ in TearDown.
    // It also makes a second call harmless.
    if (limited_) setrlimit(RLIMIT_FSIZE, &saved_);
    limited_ = false;
  }
  rlimit saved_{};
  bool limited_ = false;
};

TEST_F(StorageFailureTest, AFullDiskAnswers503AndLosesNothingAcknowledged) {
  Account sam = signUp("sam");
  std::vector<std::string> kept;
  limitFiles();
  Answer failed;
  // Ends at the first creation that is not answered with 200; 400 rounds are only a bound. About
  // 21 descriptions of 3000 bytes fill 64 KiB.
  for (int i = 0; i < 400 && failed.status == 0; ++i) {
    std::string title = "World " + std::to_string(i);
    Answer a = post("/worlddrafts", json{{"title", title}}, &sam);
    if (a.status == 200) {
      kept.push_back(a.value()["id"]);
      // The answer is not checked, because this patch may itself be the write that hits the limit;
      // only the acknowledged creation is counted as kept.
      patch("/worlddrafts/" + kept.back(), json{{"description", std::string(3000, 'd')}}, &sam);
    } else {
      failed = a;
    }
  }
  ASSERT_EQ(failed.status, 503) << failed.body;
  ASSERT_FALSE(kept.empty());
  EXPECT_THAT(failed.value()["error"]["message"].get<std::string>(), ::testing::HasSubstr("cannot store data"));
  EXPECT_EQ(get("/worlds/" + kept.front()).status, 200);  // reads go on
  liftFileLimit();
  EXPECT_EQ(post("/worlddrafts", json{{"title", "After"}}, &sam).status, 200);
  restartServer();
  for (const auto& id : kept) EXPECT_EQ(get("/worlds/" + id).status, 200) << id;
}

TEST_F(StorageFailureTest, ReadsGoOnWhileAnotherProgramHoldsTheWriteLock) {
  Account sam = signUp("sam");
  SqliteDb other(dbPath());
  std::promise<void> release;
  // The transaction stays open until release is set. The pause after it gives the thread time to
  // take the lock before the service tries to write.
  std::thread holder([&] { other.transaction([&] { release.get_future().wait(); }); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Answer write = post("/worlddrafts", json{{"title", "Blocked"}}, &sam);
  // EXPECT rather than ASSERT: an early return here would destroy a thread that is still joinable
  // and end the process.
  EXPECT_EQ(write.status, 503) << write.body;
  EXPECT_EQ(get("/worlds?category=recent", &sam).status, 200);
  // Must come before join, as the holder waits for it.
  release.set_value();
  holder.join();
  EXPECT_EQ(post("/worlddrafts", json{{"title", "Blocked"}}, &sam).status, 200);
}

}  // namespace
}  // namespace oblar::devserver::testing
