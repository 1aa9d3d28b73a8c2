// oblar-devserver-load: the local web service under load, slow clients and floods, with the
// figures it must hold. Runs the service in this process on a fresh database filled with
// 10,000 worlds, 10,000 items and 100,000 likes of each, then:
//   lists   every list route, slowest of several answers (each within 100 ms)
//   mix     the app's request mix at 1, 8, 32 and 128 clients, each with one idle keep-alive
//           connection besides, 5 % sign-ups (--sign-ups): operations a second, p50, p99, the
//           CPU time an operation and the machine's load
//   trickle 64 clients sending a header a byte every 2 s while one client asks normally
//   flood   a chunked body over the limit (413) and a header flood (431), with the memory used
// Every client is a loopback address of its own (127.x.y.z). Build it in release mode.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "devserver/devserver.hpp"
#include "devserver/sqlite_db.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;
using oblar::devserver::DevServer;
using oblar::devserver::DevServerOptions;
using oblar::devserver::SqliteDb;

// The two sizes must stay equal: populate writes worlds and items in one loop and draws the liked
// ones of both from kWorlds. The likes come to 1,000 * 100 = 100,000 of each.
constexpr int kWorlds = 10'000, kItems = 10'000, kLikers = 1'000, kLikesEach = 100;
constexpr int kFeatured = 100;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A blocking HTTP/1.1 connection from one loopback address.
class Connection {
 public:
  // A failed connect is not reported here; it shows later as a false send or a status of 0.
  Connection(int port, const std::string& from) : port_(port), from_(from) { open(); }
  ~Connection() { ::close(fd_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      // MSG_NOSIGNAL turns a write to a connection the server has closed into an error return;
      // without it SIGPIPE would end the whole process, service included. The loop goes on after a
      // partial write.
      ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // One answer: its status (0 when none came within timeoutMs) and body.
  int read(std::string* body = nullptr, int timeoutMs = 10'000) {
    // One deadline covers header and body together, so an answer that arrives in small pieces
    // can't stretch the wait.
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t end;
    while ((end = pending_.find("\r\n\r\n")) == std::string::npos) {
      if (!receive(deadline)) return 0;
    }
    std::string head = pending_.substr(0, end + 4);
    pending_.erase(0, end + 4);
    // The status starts after the 9 characters of "HTTP/1.1 ", and atoi stops at the space behind
    // it.
    int status = std::atoi(head.c_str() + 9);
    std::size_t length = 0;
    // The body is framed by Content-Length alone, spelled just so; an answer without it counts as
    // having an empty body.
    if (auto at = head.find("Content-Length: "); at != std::string::npos)
      length = std::strtoul(head.c_str() + at + 16, nullptr, 10);
    while (pending_.size() < length) {
      if (!receive(deadline)) return 0;
    }
    if (body) *body = pending_.substr(0, length);
    // Bytes past this body stay in pending_ as the start of the next answer.
    pending_.erase(0, length);
    // The server is about to close this connection, so the next request gets a new one.
    if (head.find("Connection: close") != std::string::npos) reopen();
    return status;
  }

  int request(const std::string& method, const std::string& path, const std::string& headers = "",
              const std::string& body = "", std::string* answer = nullptr) {
    // Text in headers must end each of its lines with CRLF, as User::identity does, because the
    // next field or the blank line follows directly.
    std::string text = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n" +
                       headers;
    if (!body.empty())
      text += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    text += "\r\n" + body;
    // The server may have closed a connection that sat idle, so a failed send is tried once more
    // on a new one. A close noticed only while reading is not retried and gives 0.
    if (!send(text)) {
      reopen();
      if (!send(text)) return 0;
    }
    return read(answer);
  }

  void reopen() {
    ::close(fd_);
    // Leftovers of the old connection would otherwise be read as the start of the next answer.
    pending_.clear();
    open();
  }

 private:
  void open() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    // Small writes leave at once. With Nagle's algorithm on, the single bytes of trickle could be
    // held back and joined, and latencies could include that wait.
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // Binding before connecting makes the server see this client's own address, so its limits per
    // address count the clients apart. The port stays 0, which lets the system choose one.
    inet_pton(AF_INET, from_.c_str(), &local.sin_addr);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<unsigned short>(port_));
    inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    ::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server);
  }

  // Adds whatever one recv brings, which may be part of a header or body, so read calls it in a
  // loop. Timeout, close and error all give false.
  bool receive(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd_, POLLIN, 0};
    if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    char buffer[65536];
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    pending_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int port_;
  std::string from_;
  int fd_ = -1;
  std::string pending_;
};

// 127.a.b.c for the n-th address of group a, never ending in 0 or 255.
std::string fmt(int a, int n) {
  return "127." + std::to_string(a + n / 62'500) + "." + std::to_string(n / 250 % 250 + 1) + "." +
         std::to_string(n % 250 + 1);
}

// CPU time of this process (service and clients), user and system.
double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(u.ru_utime) + seconds(u.ru_stime);
}

// Resident memory as the kernel reports it, in KiB; 0 when the line can't be found. Service and
// clients share the process, so clients' buffers count too.
long rssKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

// Ids are computed from a number, so operation can name an existing row without asking the
// database: uuid(91, 7) is 00000091-0000-4000-8000-000000000007. Kind 90 is the likers, 91 the
// worlds and 92 the items.
std::string uuid(int kind, int n) {
  char text[40];
  std::snprintf(text, sizeof text, "%08d-0000-4000-8000-%012d", kind, n);
  return text;
}

// Rows straight into the file before the service opens it.
void populate(const std::string& path) {
  DevServerOptions o;
  o.dbPath = path;
  { DevServer make(o); }  // schema and seed
  SqliteDb db(path);
  // A single transaction for about 221,000 inserts; outside one, SQLite would commit each insert
  // by itself.
  db.transaction([&] {
    for (int u = 0; u < kLikers; ++u) {
      db.run("INSERT INTO users (id, username, created) VALUES (?1, ?2, '2024-01-01T00:00:00Z')",
             {uuid(90, u), "liker" + std::to_string(u)});
    }
    for (int w = 0; w < kWorlds; ++w) {
      char date[32];
      // Days stop at 28 so that each month has them. World 13 gets 2024-02-14T13:13:00Z, and the
      // dates repeat after 840 worlds, so the lists also have ties to sort.
      std::snprintf(date, sizeof date, "2024-%02d-%02dT%02d:%02d:00Z", 1 + w % 12, 1 + w % 28, w % 24, w % 60);
      db.run("INSERT INTO worlds (id, author_id, title, description, featured, created, updated)"
             " VALUES (?1, ?2, ?3, 'a world to visit', ?4, ?5, ?5)",
             {uuid(91, w), uuid(90, w % kLikers), "World " + std::to_string(w),
              static_cast<std::int64_t>(w < kFeatured), std::string(date)});
      db.run("INSERT INTO items (id, author_id, name, category, created, updated)"
             " VALUES (?1, ?2, ?3, ?4, ?5, ?5)",
             {uuid(92, w), uuid(90, w % kLikers), "item" + std::to_string(w),
              std::string(w % 3 == 0 ? "hair" : "jacket"), std::string(date)});
    }
    for (int u = 0; u < kLikers; ++u) {
      for (int k = 0; k < kLikesEach; ++k) {
        // For one liker k * 101 runs from 0 to 9,999, so its 100 targets differ even after the
        // remainder; u * 37 shifts the set from liker to liker.
        int target = (u * 37 + k * 101) % kWorlds;
        db.run("INSERT OR IGNORE INTO world_likes (user_id, world_id) VALUES (?1, ?2)", {uuid(90, u), uuid(91, target)});
        db.run("INSERT OR IGNORE INTO item_likes (user_id, item_id) VALUES (?1, ?2)", {uuid(90, u), uuid(92, target)});
      }
    }
  });
}

struct User {
  std::string id, token, username;
  std::string identity() const { return "X-Oblar-User-Id: " + id + "\r\nX-Oblar-Token: " + token + "\r\n"; }
};

// Shared by all client threads and not reset between tests, so usernames and sign-up addresses
// don't repeat within a run.
std::atomic<int> signUpCounter{0};

// The app's sign-up: the username check, then sign-up with its key, from a new address.
std::optional<User> signUp(int port, int group) {
  // The number gives both the address and the name. A sign-up is a new connection and two requests
  // in turn, so its latency covers all of that.
  int n = signUpCounter++;
  Connection c(port, fmt(group, n));
  std::string username = "load" + std::to_string(n), answer;
  if (c.request("POST", "/checks/username", "", json{{"username", username}}.dump(), &answer) != 200) return {};
  // The key from the check has to go back with the sign-up below, so the two requests can't be
  // swapped.
  std::string key = json::parse(answer, nullptr, false).value("key", "");
  json body = {{"username", username}, {"key", key}, {"dob", "04-21-2001"}, {"password", "correct horse"}};
  if (c.request("POST", "/users", "", body.dump(), &answer) != 200) return {};
  json credentials = json::parse(answer, nullptr, false)["credentials"];
  return User{credentials.value("user-id", ""), credentials.value("token", ""), username};
}

enum Kind { kRead, kWrite, kSignUp, kKinds };

// Latencies are those of successful operations; failures are only counted, so quick refusals don't
// make the percentiles look better.
struct Stats {
  std::vector<double> latencies;
  std::vector<double> byKind[kKinds];
  long failures = 0;

  void merge(const Stats& o) {
    latencies.insert(latencies.end(), o.latencies.begin(), o.latencies.end());
    for (int k = 0; k < kKinds; ++k) byKind[k].insert(byKind[k].end(), o.byKind[k].begin(), o.byKind[k].end());
    failures += o.failures;
  }
};

// Sorts the caller's vector in place; q runs from 0 to 1.
double percentile(std::vector<double>& v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // The index is rounded down: with 200 values, q = 0.99 gives 197.01 and so takes element 197.
  return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

// cpu: CPU time of the process (service and clients) an operation, which the machine's other
// load does not change much; load: the machine's load average over the last minute.
void printLevel(int clients, double seconds, Stats& s, double cpu) {
  double load[1] = {0};
  getloadavg(load, 1);
  // Operations a second count successes over the planned time. CPU seconds become milliseconds an
  // operation: 5 s over 10,000 operations print as 0.50. The percentile calls only reorder the
  // values, so the sizes hold in whatever order the arguments are evaluated.
  std::printf("mix  clients %4d  ops/s %8.0f  p50 %7.2f ms  p99 %7.2f ms  failed %ld  cpu %.2f ms/op  load %.1f\n",
              clients, static_cast<double>(s.latencies.size()) / seconds, percentile(s.latencies, 0.5),
              percentile(s.latencies, 0.99), s.failures,
              s.latencies.empty() ? 0 : 1000 * cpu / static_cast<double>(s.latencies.size()), load[0]);
  const char* names[kKinds] = {"reads", "writes", "sign-ups"};
  std::printf("     ");
  for (int k = 0; k < kKinds; ++k) {
    std::printf("  %s %zu p50 %.2f p99 %.2f ms", names[k], s.byKind[k].size(), percentile(s.byKind[k], 0.5),
                percentile(s.byKind[k], 0.99));
  }
  std::printf("\n");
}

// One operation of the app's mix; gives false when it failed.
bool operation(Connection& c, const User& me, std::mt19937& random, int port, int group, double signUps,
               Kind& kind) {
  std::string world = uuid(91, static_cast<int>(random() % kWorlds));
  std::string item = uuid(92, static_cast<int>(random() % kItems));
  std::string who = uuid(90, static_cast<int>(random() % kLikers));
  auto ok = [](int status) { return status == 200; };
  // signUps percent of the operations are sign-ups; the rest keep their shares.
  kind = kSignUp;
  // The draw lies in [0, 100), so 0 gives no sign-ups and 100 nothing else.
  if (std::uniform_real_distribution<double>(0, 100)(random) < signUps) return signUp(port, group).has_value();
  // Picks run from 5 to 99, 95 values: 80 of them read and 15 write. At 5 % sign-ups that makes 80
  // % and 15 % of all operations. The bound of 85 must match the branches below, or latencies land
  // under the wrong kind.
  int pick = 5 + static_cast<int>(random() % 95);
  kind = pick < 85 ? kRead : kWrite;
  // Lists are read when a screen opens; most calls read one record.
  if (pick < 11) return ok(c.request("GET", "/worlds?category=recent", me.identity()));
  if (pick < 15) return ok(c.request("GET", "/worlds?category=featured", me.identity()));
  if (pick < 19) return ok(c.request("GET", "/worlddrafts?repo=" + me.username, me.identity()));
  if (pick < 23) return ok(c.request("GET", "/itemdrafts?category=hair&perpage=50", me.identity()));
  if (pick < 38) return ok(c.request("GET", "/worlds/" + world, me.identity()));
  if (pick < 50) return ok(c.request("GET", "/items/" + item, me.identity()));
  if (pick < 65) return ok(c.request("GET", "/users/" + who + "?f=created&f=nbFriends&f=bio", me.identity()));
  if (pick < 77) return ok(c.request("GET", "/users/" + who + "/avatar", me.identity()));
  if (pick < 82) return ok(c.request("GET", "/friend-relations", me.identity()));
  if (pick < 85) return ok(c.request("GET", "/min-version", me.identity()));
  if (pick < 92) {
    json like = {{"value", random() % 2 == 0}};
    return ok(c.request("PATCH", "/worlds/" + world + "/likes", me.identity(), like.dump()));
  }
  if (pick < 97) {
    json like = {{"value", random() % 2 == 0}};
    return ok(c.request("PATCH", "/items/" + item + "/likes", me.identity(), like.dump()));
  }
  json bio = {{"bio", "bio " + std::to_string(random())}};
  return ok(c.request("PATCH", "/users/self", me.identity(), bio.dump()));
}

void mix(int port, int clients, double seconds, int level, double signUps) {
  std::vector<User> users;
  for (int i = 0; i < clients; ++i) {
    // Clients sign up one after another before the clock starts, so this work stays out of the
    // level's figures.
    if (auto u = signUp(port, 100 + level)) users.push_back(*u);
  }
  if (users.size() != static_cast<std::size_t>(clients)) {
    std::printf("mix  clients %4d  could not sign the clients up\n", clients);
    return;
  }
  std::mutex merge;
  Stats all;
  std::mutex starting;
  std::condition_variable started;
  bool go = false;
  std::vector<std::thread> threads;
  for (int i = 0; i < clients; ++i) {
    // The threads use this function's locals by reference, which holds because they are joined
    // before it returns; i is copied, as it changes while they start.
    threads.emplace_back([&, i] {
      std::string from = fmt(10 + level, i);
      // Both connections come from one address, so each client counts twice toward the server's
      // limit per address.
      Connection idle(port, from), work(port, from);
      idle.request("GET", "/min-version");  // then kept open, idle
      // A fixed seed for each client and level repeats the same choices from run to run.
      std::mt19937 random(static_cast<unsigned>(i * 7919 + level));
      Stats mine;
      {
        std::unique_lock lock(starting);
        // The predicate covers a thread that gets here after the notification, as well as a
        // spurious wake-up.
        started.wait(lock, [&] { return go; });
      }
      auto end = Clock::now() + std::chrono::duration<double>(seconds);
      while (Clock::now() < end) {
        auto t0 = Clock::now();
        Kind kind;
        bool ok = operation(work, users[i], random, port, 150 + level, signUps, kind);
        if (ok) {
          mine.latencies.push_back(ms(Clock::now() - t0));
          mine.byKind[kind].push_back(mine.latencies.back());
        } else {
          ++mine.failures;
        }
      }
      // Results are merged once, after the timed loop, so clients don't wait for each other's lock
      // while measuring.
      std::lock_guard lock(merge);
      all.merge(mine);
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // every idle connection is open
  // Read after the sign-ups and the pause, so their CPU time is left out.
  double cpu0 = cpuSeconds();
  {
    std::lock_guard lock(starting);
    go = true;
  }
  started.notify_all();
  // After the joins no thread touches the totals, so they are read without the lock.
  for (auto& t : threads) t.join();
  printLevel(clients, seconds, all, cpuSeconds() - cpu0);
}

void lists(int port) {
  auto user = signUp(port, 60);
  if (!user) return;
  const char* routes[] = {"/worlds?category=recent",     "/worlds?category=featured",
                          "/worlds?category=recent&search=world+99", "/worlddrafts",
                          "/worlddrafts?perpage=1000&page=3", "/worlddrafts?category=null&repo=liker7",
                          "/itemdrafts",                 "/itemdrafts?perpage=1000&page=5",
                          "/itemdrafts?category=hair&minBlock=1&search=item1"};
  Connection c(port, fmt(61, 0));
  for (const char* route : routes) {
    for (bool signedIn : {false, true}) {
      double slowest = 0;
      int status = 0;
      std::size_t bytes = 0;
      // The slowest of five answers is kept, while status and size are those of the last. The
      // verdict printed below rests on time alone.
      for (int i = 0; i < 5; ++i) {
        std::string body;
        auto t0 = Clock::now();
        status = c.request("GET", route, signedIn ? user->identity() : "", "", &body);
        slowest = std::max(slowest, ms(Clock::now() - t0));
        bytes = body.size();
      }
      std::printf("list %-45s %-9s status %d  %7zu bytes  slowest %6.1f ms  %s\n", route,
                  signedIn ? "signed-in" : "anonymous", status, bytes, slowest, slowest < 100 ? "ok" : "SLOW");
    }
  }
}

void trickle(int port, double seconds) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> slow;
  for (int i = 0; i < 64; ++i) {
    slow.emplace_back([&, i] {
      Connection c(port, fmt(70, i));
      // The text holds no blank line, so the request stays unfinished however much of it is sent.
      std::string header = "GET /min-version HTTP/1.1\r\nX-Trickle: " + std::string(4096, 't');
      std::size_t sent = 0;
      while (!stop) {
        if (!c.send(header.substr(sent++ % header.size(), 1))) {
          c.reopen();  // cut off at the header deadline: start again
          sent = 0;
        }
        // The 2 s wait is cut into 20 steps of 100 ms so that a stop is noticed soon and the joins
        // are short.
        for (int t = 0; t < 20 && !stop; ++t) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  }
  // Gives the slow clients time to connect before the probe starts measuring.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Connection probe(port, fmt(71, 0));
  std::vector<double> latencies;
  int failed = 0;
  auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    auto t0 = Clock::now();
    if (probe.request("GET", "/worlds?category=featured") != 200) ++failed;
    // Failed requests are timed too; a single failure is enough to spoil the verdict.
    latencies.push_back(ms(Clock::now() - t0));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  stop = true;
  for (auto& t : slow) t.join();
  std::sort(latencies.begin(), latencies.end());
  double worst = latencies.empty() ? 0 : latencies.back();
  // The middle element exists because main asks for at least 12 s, so the loop above runs.
  std::printf("trickle 64 clients a byte every 2 s: %zu requests, failed %d, p50 %.2f ms, slowest %.2f ms  %s\n",
              latencies.size(), failed, latencies[latencies.size() / 2], worst, worst < 100 && !failed ? "ok" : "SLOW");
}

void flood(int port) {
  long before = rssKiB();
  {
    Connection c(port, fmt(80, 0));
    // A chunked request announces no total size, so the server can find the body too large only by
    // counting what arrives.
    c.send("POST /checks/username HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
    // The chunk size is hexadecimal: 100000 is 1,048,576 bytes, so sent counts MiB. The memory
    // figure includes this client's own chunk.
    std::string chunk = "100000\r\n" + std::string(0x100000, ' ') + "\r\n";
    long sent = 0;
    while (sent < 300 && c.send(chunk)) ++sent;  // 300 MiB at most
    int status = c.read();
    std::printf("flood chunked body: status %d after %ld MiB sent; memory %+ld KiB  %s\n", status, sent,
                rssKiB() - before, status == 413 ? "ok" : "WRONG");
  }
  // A new baseline keeps growth from the first flood out of the second figure.
  before = rssKiB();
  {
    Connection c(port, fmt(80, 1));
    c.send("GET /min-version HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n");
    std::string lines;
    // One pass of these lines is 148,890 bytes, beyond the default limits on header size and field
    // count with the first send.
    for (int i = 0; i < 10'000; ++i) lines += "X-Flood: " + std::to_string(i) + "\r\n";
    long sent = 0;
    while (sent < 95 * 1024 * 1024 && c.send(lines)) sent += static_cast<long>(lines.size());
    int status = c.read();
    std::printf("flood header lines: status %d after %ld KiB sent; memory %+ld KiB  %s\n", status, sent / 1024,
                rssKiB() - before, status == 431 ? "ok" : "WRONG");
  }
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 5, signUps = 5;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // An option without its value falls through to the usage text and exit status 2.
    if (arg == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (arg == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (arg == "--sign-ups" && i + 1 < argc) {
      signUps = std::clamp(std::atof(argv[++i]), 0.0, 100.0);
    } else {
      std::cerr << "usage: oblar-devserver-load [--seconds N] [--only lists|mix|trickle|flood] [--sign-ups PERCENT]\n";
      return 2;
    }
  }
  // The process id keeps runs at the same time in directories of their own.
  auto dir = std::filesystem::temp_directory_path() / ("oblar-load-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / "load.db").string();
  auto t0 = Clock::now();
  populate(path);
  std::printf("database: %d worlds, %d items, %d likes of each (%.1f s to write)\n", kWorlds, kItems,
              kLikers * kLikesEach, ms(Clock::now() - t0) / 1000);
  {
    DevServerOptions o;
    o.dbPath = path;
    DevServer server(o);
    int port = server.start();
    if (only.empty() || only == "lists") lists(port);
    // The level picks the address groups and seeds in mix, so each client count starts with other
    // addresses.
    int level = 0;
    if (only.empty() || only == "mix") {
      std::printf("mix: %.1f %% sign-ups\n", signUps);
      for (int clients : {1, 8, 32, 128}) mix(port, clients, seconds, level++, signUps);
    }
    // At least 12 s, to outlast the default header deadline of 10 s and so include the slow
    // clients being cut off and coming back.
    if (only.empty() || only == "trickle") trickle(port, std::max(seconds, 12.0));
    if (only.empty() || only == "flood") flood(port);
    auto s0 = Clock::now();
    server.stop();
    std::printf("stop: %.1f ms\n", ms(Clock::now() - s0));
  }
  // The server has been destroyed at the end of its block, so the database is closed before its
  // files go.
  std::filesystem::remove_all(dir);
  return 0;
}
