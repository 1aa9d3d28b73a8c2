/*
 * Keeps each request in a permanent record and in a queue that waits for an answer, given by the
 * test or by a matching route on poll. Cancelled and finished requests leave the queue just before
 * it is counted, indexed or polled, so indexes refer to live requests and shift down as earlier
 * ones go.
 */
#include "tests/support/fake_http.hpp"

#include <stdexcept>

#include "platform/json.hpp"

namespace oblar::testing {

void FakeHttpClient::start(Pending pending) {
  sent_.push_back(pending.request);
  pending_.push_back(std::move(pending));
}

void FakeHttpClient::prune() {
  std::erase_if(pending_, [](const Pending& p) { return p.state->cancelled || p.state->done; });
}

std::size_t FakeHttpClient::pendingCount() {
  prune();
  return pending_.size();
}

const HttpRequest& FakeHttpClient::pending(std::size_t index) {
  prune();
  if (index >= pending_.size()) throw std::out_of_range("no pending request " + std::to_string(index));
  return pending_[index].request;
}

const HttpRequest& FakeHttpClient::lastSent() const {
  if (sent_.empty()) throw std::out_of_range("no request sent");
  return sent_.back();
}

void FakeHttpClient::respond(std::size_t index, HttpResponse response) {
  prune();
  if (index >= pending_.size()) throw std::out_of_range("no pending request " + std::to_string(index));
  // Taken out of the queue before delivery, because the callback may start another request and
  // change the queue.
  Pending p = std::move(pending_[index]);
  pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(index));
  deliver(p, response);
}

void FakeHttpClient::route(HttpMethod method, std::string url, int status, std::string body) {
  routes_.push_back({method, std::move(url), HttpResponse::make(status, body)});
}

const FakeHttpClient::Route* FakeHttpClient::match(const HttpRequest& request) const {
  // Routes are tried in the order they were added, and the first match wins.
  for (const auto& r : routes_) {
    if (r.method != request.method) continue;
    const bool prefix = !r.url.empty() && r.url.back() == '*';
    if (prefix ? request.url.starts_with(std::string_view(r.url).substr(0, r.url.size() - 1)) : request.url == r.url) {
      return &r;
    }
  }
  return nullptr;
}

void FakeHttpClient::poll() {
  prune();
  // Sorted first and delivered last, so requests started by the callbacks join the new queue and
  // wait for the next poll.
  std::vector<std::pair<Pending, HttpResponse>> finished;
  std::vector<Pending> waiting;
  for (auto& p : pending_) {
    if (const Route* r = match(p.request)) {
      finished.emplace_back(std::move(p), r->response);
    } else {
      waiting.push_back(std::move(p));
    }
  }
  pending_ = std::move(waiting);
  deliverAll(std::move(finished));
}

Value bodyOf(const HttpRequest& request) { return JsonCodec::decode(request.body).value; }

FakeHttpFixture::FakeHttpFixture() {
  auto client = std::make_unique<FakeHttpClient>();
  // The platform takes ownership below; this plain pointer is valid only while it keeps the
  // client.
  http = client.get();
  client->setApiOrigin(std::string(kOrigin));
  client->setIdentity(HttpIdentity{std::string(kUserId), std::string(kToken)});
  platform.setHttpClient(std::move(client));
}

}  // namespace oblar::testing
