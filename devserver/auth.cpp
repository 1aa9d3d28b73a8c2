/*
 * Ties a request to an account through its two identity headers. optionalCaller looks up the
 * stored hash for the ID and compares it with the hash of the token sent; requireCaller adds only
 * the refusal of a request without identity. issueToken overwrites the user's one token hash, so a
 * new token ends the one before it.
 */
#include "devserver/auth.hpp"

#include "devserver/crypto.hpp"
#include "devserver/http_util.hpp"

namespace oblar::devserver {

namespace {

constexpr std::size_t kTokenBytes = 32;
constexpr std::size_t kMaxHeaderLength = 128;

}  // namespace

std::optional<Caller> optionalCaller(Service& service, const httplib::Request& req) {
  bool hasId = req.has_header(kUserIdHeader), hasToken = req.has_header(kTokenHeader);
  if (!hasId && !hasToken) return std::nullopt;
  const std::string& address = req.remote_addr;
  // Asked before any hashing or query. Only refuse takes from the bucket, so identities that match
  // cost nothing.
  if (!service.limiter.allows(Limited::FailedIdentity, address)) {
    failTooMany("too many requests with an identity that does not match; try again later",
                service.limiter.retryAfterSeconds(Limited::FailedIdentity));
  }
  auto refuse = [&] {
    service.limiter.take(Limited::FailedIdentity, address);
    fail(401, "invalid identity");
  };
  std::string id = req.get_header_value(kUserIdHeader), token = req.get_header_value(kTokenHeader);
  if (id.empty() || token.empty() || id.size() > kMaxHeaderLength || token.size() > kMaxHeaderLength) refuse();
  auto row = service.db.row("SELECT username, token_hash FROM users WHERE id = ?1", {id});
  // A user row with a null token_hash matches no token.
  if (!row || row->isNull(1) || !sameSecret(sha256Hex(token), row->text(1))) refuse();
  return Caller{id, row->text(0)};
}

Caller requireCaller(Service& service, const httplib::Request& req) {
  auto caller = optionalCaller(service, req);
  if (!caller) fail(401, "this request needs the user ID and token headers");
  return *caller;
}

std::string issueToken(Service& service, const std::string& userId) {
  std::string token = randomHex(kTokenBytes);
  service.db.run("UPDATE users SET token_hash = ?1 WHERE id = ?2", {sha256Hex(token), userId});
  return token;
}

}  // namespace oblar::devserver
