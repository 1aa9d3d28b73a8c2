// The local web service, in-process, on a free loopback port with a fresh database in a temporary
// folder (removed afterwards), and a raw HTTP client to drive it.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "devserver/devserver.hpp"

namespace oblar::devserver::testing {

using nlohmann::json;

struct Account {
  std::string id;
  std::string token;
  std::string username;
};

struct Answer {
  int status = 0;
  std::string body;
  std::string contentType;
  // Parses with exceptions off: a body that isn't JSON gives a discarded value instead of
  // throwing.
  json value() const { return json::parse(body, nullptr, false); }
};

// Gives each test its own folder, database and running service. Derived fixtures can override
// options(), which is read at every start, and must call this SetUp and TearDown from their own.
class DevServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "oblar-devserver-XXXXXX").string();
    // mkdtemp writes the final name over the X's in the string, so dir_ can be set only
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    startServer();
  }

  void TearDown() override {
    // The service goes first, so it no longer uses the database when the folder is deleted.
    server_.reset();
    std::filesystem::remove_all(dir_);
  }

  virtual DevServerOptions options() {
    DevServerOptions o;
    o.dbPath = dbPath();
    o.log = [this](const std::string& line) {
      // The service may log from its own threads while the test reads, so both sides take the
      // lock.
      std::lock_guard lock(logMutex_);
      log_.push_back(line);
    };
    return o;
  }

  std::vector<std::string> logLines() {
    std::lock_guard lock(logMutex_);
    return log_;
  }

  void startServer() {
    server_ = std::make_unique<DevServer>(options());
    // The port is known only once the service has started, and a restart may change it.
    port_ = server_->start();
  }

  void restartServer() {
    // The old service is destroyed before the new one opens the same database file, so stored data
    // carries over.
    server_.reset();
    startServer();
  }

  std::string dbPath() const { return (dir_ / "devserver.db").string(); }

  static httplib::Headers identity(const Account* who) {
    // No account means no identity headers, so the request goes out unsigned.
    if (!who) return {};
    return {{"X-Oblar-User-Id", who->id}, {"X-Oblar-Token", who->token}};
  }

  Answer answer(const httplib::Result& r) {
    // When no response arrived, the answer keeps status 0, which no HTTP reply has.
    if (!r) return {};
    return {r->status, r->body, r->get_header_value("Content-Type")};
  }

  httplib::Client client() {
    httplib::Client c("127.0.0.1", port_);
    // Paths go out exactly as written, so a test must escape them itself and can also send odd
    // ones.
    c.set_url_encode(false);
    return c;
  }

  Answer get(const std::string& path, const Account* who = nullptr) {
    return answer(client().Get(path, identity(who)));
  }
  // Taking raw text lets a test send a body that isn't valid JSON.
  Answer post(const std::string& path, const std::string& body, const Account* who = nullptr) {
    return answer(client().Post(path, identity(who), body, "application/json"));
  }
  Answer post(const std::string& path, const json& body, const Account* who = nullptr) {
    return post(path, body.dump(), who);
  }
  Answer patch(const std::string& path, const std::string& body, const Account* who = nullptr) {
    return answer(client().Patch(path, identity(who), body, "application/json"));
  }
  Answer patch(const std::string& path, const json& body, const Account* who = nullptr) {
    return patch(path, body.dump(), who);
  }

  // The username check, then sign-up with its key.
  Account signUp(const std::string& username) {
    json check = post("/checks/username", json{{"username", username}}).value();
    json body = {{"username", username},
                 {"key", check.value("key", "")},
                 {"dob", "04-21-2001"},
                 {"password", "correct horse"}};
    Answer a = post("/users", body);
    EXPECT_EQ(a.status, 200) << a.body;
    json credentials = a.value()["credentials"];
    return {credentials.value("user-id", ""), credentials.value("token", ""), username};
  }

  int port_ = 0;
  std::mutex logMutex_;
  std::vector<std::string> log_;
  std::filesystem::path dir_;
  // Declared last and so destroyed first, while the log and mutex its callback uses still exist.
  std::unique_ptr<DevServer> server_;
};

// Ids of the seed catalogue.
inline constexpr const char* kSeedNova = "00000000-0000-4000-8000-000000000002";
inline constexpr const char* kSeedAda = "00000000-0000-4000-8000-000000000004";
inline constexpr const char* kSeedSkyIslands = "10000000-0000-4000-8000-000000000001";
inline constexpr const char* kSeedCloudGarden = "10000000-0000-4000-8000-000000000002";

}  // namespace oblar::devserver::testing
