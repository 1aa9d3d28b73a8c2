// The real web client: libcurl's multi interface, driven by poll() from the frame loop. No
// threads: transfers advance only while the frame polls.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/http.hpp"

namespace oblar {

struct CurlHttpOptions {
  long connectTimeoutMs = 10'000;
  // The whole transfer, connection included.
  long timeoutMs = 30'000;
  // Answers with a longer body fail with "body too large".
  std::size_t maxBodyBytes = 16 * 1024 * 1024;
};

class CurlHttpClient final : public HttpClient {
 public:
  explicit CurlHttpClient(CurlHttpOptions options = {});
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  void poll() override;
  // Blocks until a transfer has something to do or maxMs passed; for loops that have nothing
  // else to do between polls (tools, integration tests).
  void waitForActivity(int maxMs);
  std::size_t inFlight() const { return transfers_.size(); }

 protected:
  void start(Pending pending) override;

 private:
  struct Transfer;
  void dropCancelled();
  HttpResponse finish(Transfer& t, int curlCode);

  CurlHttpOptions options_;
  void* multi_;  // CURLM
  std::vector<std::unique_ptr<Transfer>> transfers_;
};

}  // namespace oblar
