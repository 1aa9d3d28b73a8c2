// Login with a username and password, and the caller's account information.
#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>

#include "devserver/auth.hpp"
#include "devserver/crypto.hpp"
#include "devserver/http_util.hpp"
#include "devserver/router.hpp"

namespace oblar::devserver {

namespace {

using Clock = std::chrono::steady_clock;

// Failed logins by username: past kFreeFailures, each attempt waits twice as long after the
// last failure as the one before (up to kMaxWait). The table is bounded; the oldest go.
class LoginFailures {
 public:
  // The third failure is the first to cause a wait, since waitSeconds lets a name through while
  // its count is below this.
  static constexpr int kFreeFailures = 3;
  static constexpr std::chrono::seconds kFirstWait{1};
  static constexpr std::chrono::seconds kMaxWait{300};
  static constexpr std::size_t kMaxNames = 65'536;

  // Seconds the name must still wait, 0 when it may try.
  int waitSeconds(const std::string& name, Clock::time_point now = Clock::now()) {
    // Requests can run on several threads and share one table, so the public methods take the lock
    // before touching names_.
    std::lock_guard lock(mutex_);
    auto it = names_.find(name);
    if (it == names_.end() || it->second.count < kFreeFailures) return 0;
    const auto wait = waitAfter(it->second.count);
    const auto ready = it->second.last + wait;
    if (now >= ready) return 0;
    // Rounded up, because 0 means the name may try: 200 ms left is reported as 1 second.
    return static_cast<int>(std::chrono::ceil<std::chrono::seconds>(ready - now).count());
  }

  void failed(const std::string& name, Clock::time_point now = Clock::now()) {
    std::lock_guard lock(mutex_);
    // Room is made for a new name only; a known one reuses its entry. The entry whose last failure
    // lies furthest back goes, found by a scan of the whole map.
    if (names_.size() >= kMaxNames && !names_.contains(name)) {
      auto oldest = std::min_element(names_.begin(), names_.end(),
                                     [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
      names_.erase(oldest);
    }
    // A name not yet in the map starts with a count of 0, which becomes 1 here.
    auto& entry = names_[name];
    ++entry.count;
    entry.last = now;
  }

  void succeeded(const std::string& name) {
    std::lock_guard lock(mutex_);
    names_.erase(name);
  }

 private:
  struct Entry {
    int count = 0;
    Clock::time_point last;
  };
  // Expects at least kFreeFailures, which waitSeconds ensures, as a smaller count would give a
  // negative shift. 3 failures wait 1 second, 5 wait 4, and 12 would wait 512 but are cut to 300.
  static Clock::duration waitAfter(int failures) {
    // The limit of 16 keeps the shift within an int however high the count climbs; kMaxWait is
    // reached well before it.
    const int doublings = std::min(failures - kFreeFailures, 16);
    return std::min<Clock::duration>(kFirstWait * (1 << doublings), kMaxWait);
  }

  std::mutex mutex_;
  std::map<std::string, Entry> names_;
};

constexpr std::size_t kMaxUsername = 64, kMaxPassword = 256;

void login(Service& s, LoginFailures& failures, const httplib::Request& req, httplib::Response& res) {
  json body = jsonBody(req);
  onlyKeys(body, {"username", "password"});
  const std::string username = requiredText(body, "username"), password = requiredText(body, "password");
  // Overlong input gets the same answer as a wrong password, before any hashing and without
  // entering the failure table, which bounds the size of its keys.
  if (username.size() > kMaxUsername || password.size() > kMaxPassword) fail(401, "wrong username or password");
  // An attempt made during the wait ends here and is not counted as a failure, so it doesn't
  // lengthen the wait.
  if (int wait = failures.waitSeconds(username)) {
    failTooMany("too many failed logins for this username; try again later", wait);
  }
  auto row = s.db.row("SELECT id, password_hash FROM users WHERE username = ?1", {username});
  // An unknown name costs a hash too, so the answer's time does not tell which names exist.
  bool matches = false;
  if (row) {
    matches = s.passwordMatches(password, row->text(1));
  } else {
    s.hashPassword(password);
  }
  if (!matches) {
    // Unknown names are counted like wrong passwords, so the waits don't tell them apart either.
    failures.failed(username);
    fail(401, "wrong username or password");
  }
  failures.succeeded(username);
  // row is set here, since matches can become true only when a user was found.
  const std::string id = row->text(0);
  std::string token;
  s.db.transaction([&] { token = issueToken(s, id); });
  sendJson(res, {{"credentials", {{"user-id", id}, {"token", token}}}});
}

void account(Service& s, const httplib::Request& req, httplib::Response& res) {
  const Caller caller = requireCaller(s, req);
  auto row = s.db.row("SELECT dob, username FROM users WHERE id = ?1", {caller.id});
  if (!row) fail(401, "no such user");
  const auto dob = row->optionalText(0), username = row->optionalText(1);
  sendJson(res, {{"hasDOB", dob && !dob->empty()}, {"hasUsername", username && !username->empty()}});
}

}  // namespace

void addLoginRoutes(Router& router) {
  Service& s = router.service();
  // The route's handler shares ownership of the table, so it outlives this function and serves all
  // logins. It is held in memory, so a restart clears the counts.
  auto failures = std::make_shared<LoginFailures>();
  router.post("/login", [&s, failures](const auto& req, auto& res) { login(s, *failures, req, res); });
  router.get("/users/self/account", [&s](const auto& req, auto& res) { account(s, req, res); });
}

}  // namespace oblar::devserver
