// The local web service for a sandbox: started in-process on a fresh seeded database in a
// temporary folder (removed afterwards), unless OBLAR_API_ADDR names a running one.
#pragma once

#include <fmt/format.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "bundle/bundle.hpp"
#include "devserver/devserver.hpp"
#include "platform/curl_http.hpp"
#include "platform/http_item_source.hpp"
#include "platform/platform.hpp"

namespace oblar::sandbox {

class SandboxService {
 public:
  SandboxService() {
    if (const char* env = std::getenv("OBLAR_API_ADDR"); env && *env) {
      origin_ = env;
      return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "oblar-sandbox-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("can't make a temporary folder");
    dir_ = pattern;
    server_ = std::make_unique<devserver::DevServer>(devserver::DevServerOptions{.dbPath = (dir_ / "devserver.db").string()});
    origin_ = fmt::format("http://127.0.0.1:{}", server_->start());
  }
  ~SandboxService() {
    server_.reset();
    if (!dir_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
    }
  }
  SandboxService(const SandboxService&) = delete;
  SandboxService& operator=(const SandboxService&) = delete;

  const std::string& origin() const { return origin_; }

  // Sends the platform's requests to the service, with the app's built-in items and the
  // service's item files.
  void connect(Platform& platform) const {
    auto client = std::make_unique<CurlHttpClient>(CurlHttpOptions{.connectTimeoutMs = 2000, .timeoutMs = 5000});
    client->setApiOrigin(origin_);
    platform.setHttpClient(std::move(client));
    bundle::addBuiltInItems(platform.appBundle());
    platform.setItemSource(std::make_shared<HttpItemSource>(platform, nullptr));
  }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<devserver::DevServer> server_;
  std::string origin_;
};

}  // namespace oblar::sandbox
