/*
 * Builds the pieces of a request URL: callers escape path parts, format numbers and gather query
 * pairs, which the class joins into the text that follows the path.
 */
#include "core/api_url.hpp"

#include <cmath>

#include <fmt/format.h>

namespace oblar {

std::string percentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string pathSegment(std::string_view text) {
  if (text == ".") return "%2E";
  if (text == "..") return "%2E%2E";
  return percentEncode(text);
}

std::string numberText(double n) {
  // The range is checked before the cast, so NaN, infinities and values too large for long long
  // never reach it: 3.0 gives "3", while 2.5 falls through.
  if (std::isfinite(n) && std::floor(n) == n && std::fabs(n) < 1e15) return fmt::format("{}", static_cast<long long>(n));
  return fmt::format("{}", n);
}

Query& Query::add(std::string key, std::string value) {
  pairs_.emplace_back(std::move(key), std::move(value));
  return *this;
}

std::string Query::text() const {
  std::string out;
  // Keys are written as they stand, so they must already be URL-safe.
  for (const auto& [k, v] : pairs_) out += (out.empty() ? "?" : "&") + k + "=" + percentEncode(v);
  return out;
}

}  // namespace oblar
