// Shared pieces of the web-API clients' answer handling.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/api_records.hpp"
#include "platform/http.hpp"
#include "platform/json.hpp"
#include "platform/script.hpp"

namespace oblar::apianswer {

inline JsonDecoded decode(const HttpResponse& r) { return JsonCodec::decode(r.text()); }

// The map entries of a list, each read as a record; absent when the value is not a list.
template <class R>
std::optional<std::vector<R>> records(const Value& list) {
  auto l = list.asList();
  if (!l) return std::nullopt;
  std::vector<R> out;
  for (const auto& e : l->items) {
    if (e.isMap()) out.push_back(R::fromValue(e));
  }
  return out;
}

// A record field that is a map, read as a record.
template <class R>
std::optional<R> record(const Value& v) {
  if (!v.isMap()) return std::nullopt;
  return R::fromValue(v);
}

// The text entries of a list; absent when the value is not a list.
inline std::optional<std::vector<std::string>> texts(const Value& list) {
  auto l = list.asList();
  if (!l) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& e : l->items) {
    if (const std::string* s = e.asText()) out.push_back(*s);
  }
  return out;
}

// Calls a callback through a local copy; an empty one is skipped.
template <class F, class... A>
void call(const F& f, A&&... args) {
  if (!f) return;
  F local = f;
  local(std::forward<A>(args)...);
}

template <class F>
void require(const F& f, const char* message) {
  if (!f) throw ScriptError(message);
}

inline std::string decodeError(const JsonDecoded& d) { return "json decode error:" + d.error.value_or(""); }

}  // namespace oblar::apianswer
