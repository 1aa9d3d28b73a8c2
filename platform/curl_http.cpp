/*
 * Runs HTTP requests on one libcurl multi handle. start() fills a Transfer with the request, the
 * easy handle and the buffers libcurl writes to, then puts it in transfers_; nothing moves on the
 * network until poll(). Each poll() first drops cancelled transfers, lets libcurl work, turns the
 * finished ones into responses and passes them on with deliverAll(). An easy handle has to leave
 * the multi handle before its Transfer is destroyed, and the code keeps that order wherever a
 * transfer ends.
 */
#include "platform/curl_http.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>

namespace oblar {

// libcurl holds raw pointers to this object and to its error buffer, so it must keep one address
// while it is in flight. The list therefore stores it by unique_ptr: growing the vector moves the
// pointer, not the Transfer.
struct CurlHttpClient::Transfer {
  Pending pending;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::size_t maxBody = 0;
  bool tooLarge = false;
  ByteData body;
  HttpHeaders received;
  char error[CURL_ERROR_SIZE] = {};

  // libcurl's write callback: keeps the body up to the cap, aborts past it.
  static std::size_t write(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // Checked before appending, so the body never grows past the cap. With a cap of 10 and 8 bytes
    // held, a chunk of 2 is kept and a chunk of 3 aborts.
    if (t->body.size() + n > t->maxBody) {
      // Returning 0 makes libcurl report only a general write error; the flag lets finish() name
      // the real cause.
      t->tooLarge = true;
      return 0;
    }
    t->body.insert(t->body.end(), data, data + n);
    return n;
  }

  // libcurl's header callback: one "Name: value" line at a time; a status line starts afresh.
  static std::size_t header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    std::string_view line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    // One transfer can bring several header blocks, such as an interim 1xx answer before the final
    // one. Clearing here leaves only the last block. The blank line that ends a block has no colon
    // and is skipped.
    if (line.starts_with("HTTP/")) {
      t->received.clear();
    } else if (auto colon = line.find(':'); colon != std::string_view::npos && t->received.size() < kMaxHeaders) {
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      t->received.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    // Any other count would abort the transfer, so headers that were not stored are still reported
    // as consumed.
    return n;
  }

  // Headers past this count are dropped silently; the transfer goes on.
  static constexpr std::size_t kMaxHeaders = 64;

  // The easy handle goes first because it still refers to the header list. Freeing a null list
  // does nothing.
  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
  }
};

namespace {

CURLM* multiOf(void* m) { return static_cast<CURLM*>(m); }

// Ignores case, as HTTP header names do. The four-iterator form also compares lengths, so a mere
// prefix does not match.
bool hasHeader(const HttpHeaders& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& h) {
    return std::equal(h.first.begin(), h.first.end(), name.begin(), name.end(),
                      [](char a, char b) { return std::tolower(a) == std::tolower(b); });
  });
}

curl_slist* headerList(const HttpRequest& request) {
  curl_slist* list = nullptr;
  HttpHeaders headers = wireHeaders(request);
  // A content type set by the caller wins over the default for the body kind.
  if (request.bodyKind != HttpBodyKind::None && !hasHeader(headers, "Content-Type")) {
    headers.emplace_back("Content-Type", request.bodyKind == HttpBodyKind::Bytes ? "application/octet-stream"
                                                                                  : "application/json");
  }
  headers.emplace_back("Expect", "");  // no 100-continue round trip
  for (const auto& [name, value] : headers) {
    // libcurl takes "Name:" with nothing after it as an order to leave that header out; "Name;"
    // sends it with an empty value.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    // The list copies the text, so the local string may go.
    list = curl_slist_append(list, line.c_str());
  }
  return list;
}

}  // namespace

CurlHttpClient::CurlHttpClient(CurlHttpOptions options) : options_(options) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  multi_ = curl_multi_init();
}

CurlHttpClient::~CurlHttpClient() {
  // Teardown runs from the inside out: detach the easy handles, destroy them with their transfers,
  // then the multi handle, then the global state. Transfers still running get no response.
  for (auto& t : transfers_) curl_multi_remove_handle(multiOf(multi_), t->easy);
  transfers_.clear();
  curl_multi_cleanup(multiOf(multi_));
  curl_global_cleanup();
}

void CurlHttpClient::start(Pending pending) {
  auto t = std::make_unique<Transfer>();
  t->pending = std::move(pending);
  t->maxBody = options_.maxBodyBytes;
  t->easy = curl_easy_init();
  t->headers = headerList(t->pending.request);
  // Refers to the request inside the Transfer, since the parameter has been moved from.
  const HttpRequest& r = t->pending.request;
  CURL* e = t->easy;
  curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  // A redirect comes back to the caller as an ordinary 3xx response.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  // Plain HTTP carries the identity only to this machine: never through a proxy.
  if (r.identity && !r.url.starts_with("https")) curl_easy_setopt(e, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, options_.connectTimeoutMs);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, options_.timeoutMs);
  // Refuses early when the server announces a length over the cap; write() enforces the cap when
  // no length is announced.
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maxBodyBytes));
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, Transfer::write);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, Transfer::header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
  if (r.method != HttpMethod::Get) {
    // The size must be set before the body: COPYPOSTFIELDS copies that many bytes at once, and
    // without a size it would stop at the first zero byte.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, r.body.c_str());
    // The post fields already made this a POST; PATCH and PUT only replace the method word.
    if (r.method == HttpMethod::Patch) curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "PATCH");
    if (r.method == HttpMethod::Put) curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "PUT");
  }
  curl_multi_add_handle(multiOf(multi_), e);
  transfers_.push_back(std::move(t));
}

// A cancelled request leaves without a response, so nothing is delivered for it.
void CurlHttpClient::dropCancelled() {
  std::erase_if(transfers_, [this](const std::unique_ptr<Transfer>& t) {
    if (!t->pending.state->cancelled) return false;
    curl_multi_remove_handle(multiOf(multi_), t->easy);
    return true;
  });
}

HttpResponse CurlHttpClient::finish(Transfer& t, int curlCode) {
  // Tested before the general error branch, because an abort by write() also arrives as a failed
  // curl code.
  if (t.tooLarge || curlCode == CURLE_FILESIZE_EXCEEDED) return HttpResponse::failure("body too large");
  if (curlCode != CURLE_OK) {
    std::string detail = t.error[0] ? t.error : curl_easy_strerror(static_cast<CURLcode>(curlCode));
    return HttpResponse::failure(detail);
  }
  long status = 0;
  // Error statuses such as 404 are not failures here: the transfer succeeded, and the caller reads
  // the status.
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  HttpResponse r;
  r.status = static_cast<int>(status);
  r.body = std::move(t.body);
  r.headers = std::move(t.received);
  return r;
}

void CurlHttpClient::poll() {
  dropCancelled();
  if (transfers_.empty()) return;
  int running = 0;
  curl_multi_perform(multiOf(multi_), &running);
  std::vector<std::pair<Pending, HttpResponse>> finished;
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multiOf(multi_), &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    auto it = std::find_if(transfers_.begin(), transfers_.end(),
                           [&](const auto& t) { return t->easy == msg->easy_handle; });
    if (it == transfers_.end()) continue;
    // The result is read before the handle is removed, because libcurl's message does not survive
    // the removal.
    HttpResponse response = finish(**it, msg->data.result);
    curl_multi_remove_handle(multiOf(multi_), (*it)->easy);
    finished.emplace_back(std::move((*it)->pending), std::move(response));
    transfers_.erase(it);
  }
  // Callbacks may start requests, so they run once the transfer list is settled.
  deliverAll(std::move(finished));
}

// Only waits; a poll() must follow to advance the transfers.
void CurlHttpClient::waitForActivity(int maxMs) {
  if (transfers_.empty()) return;
  curl_multi_poll(multiOf(multi_), nullptr, 0, maxMs, nullptr);
}

}  // namespace oblar
