// Request URLs of the web-API clients: percent-encoding and queries.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace oblar {

// Every byte but the unreserved characters (letters, digits, "-", ".", "_", "~") as %XX.
std::string percentEncode(std::string_view text);
// A value put into a path: percent-encoded, and "." or ".." fully encoded so that it can never
// read as a step through the path.
std::string pathSegment(std::string_view text);
// A number's text form: no fraction when whole (1, not 1.0).
std::string numberText(double n);

// key=value pairs after a path: "?" before the first, "&" between; values percent-encoded.
class Query {
 public:
  Query& add(std::string key, std::string value);
  bool empty() const { return pairs_.empty(); }
  // "" when there is no pair.
  std::string text() const;

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

}  // namespace oblar
