/*
 * Converts both ways through a tree of the nlohmann library. Encoding walks the Value recursively
 * into such a tree and prints it, with one Encoder per call carrying the node budget and the chain
 * of open containers. Decoding parses the text into a tree, checks its depth, and only then lets
 * fromJson() recurse over it. The two directions answer excess differently: encoding puts null in
 * its place, decoding refuses the whole text with an error.
 */
#include "platform/json.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

namespace oblar {

namespace {

using Json = nlohmann::json;

// One encoding: containers on the current path (a cycle) and every value past the node
// budget become null, so a value that refers to itself or shares parts many times over
// cannot make the text endless.
struct Encoder {
  std::vector<const void*> path;
  std::size_t budget = JsonCodec::kMaxNodes;

  Json container(const void* id, int depth, const auto& fill) {
    // The root has depth 0, so a container at depth 256 is still written and one at 257 becomes
    // null.
    if (depth > JsonCodec::kMaxDepth || std::find(path.begin(), path.end(), id) != path.end()) return nullptr;
    path.push_back(id);
    Json out = fill();
    // Popping leaves only ancestors on the path, so a list used twice side by side is written
    // twice.
    path.pop_back();
    return out;
  }

  Json toJson(const Value& v, int depth) {
    if (budget == 0) return nullptr;
    // Nulls cost one too. Once the budget is spent, an array still gets one null per remaining
    // item, which keeps its length.
    --budget;
    switch (v.kind()) {
      case Value::Kind::Bool: return *v.asBool();
      case Value::Kind::Number: {
        // The integer form is tried first because the library would print the double 3 as 3.0.
        if (auto i = v.asInteger()) return *i;
        double n = *v.asNumber();
        return std::isfinite(n) ? Json(n) : Json(nullptr);
      }
      case Value::Kind::Text: return *v.asText();
      case Value::Kind::List: {
        auto list = v.asList();
        return container(list.get(), depth, [&] {
          Json out = Json::array();
          for (const auto& item : list->items) out.push_back(toJson(item, depth + 1));
          return out;
        });
      }
      case Value::Kind::Map: {
        auto map = v.asMap();
        return container(map.get(), depth, [&] {
          Json out = Json::object();
          for (const auto& [k, item] : map->fields) out[k] = toJson(item, depth + 1);
          return out;
        });
      }
      default: return nullptr;
    }
  }
};

Value fromJson(const Json& j) {
  switch (j.type()) {
    case Json::value_t::boolean: return Value(j.get<bool>());
    // Numbers become doubles, so integers past 2^53 may round: 9007199254740993 reads as
    // 9007199254740992.
    case Json::value_t::number_integer: return Value(static_cast<double>(j.get<std::int64_t>()));
    case Json::value_t::number_unsigned: return Value(static_cast<double>(j.get<std::uint64_t>()));
    case Json::value_t::number_float: return Value(j.get<double>());
    case Json::value_t::string: return Value(j.get<std::string>());
    case Json::value_t::array: {
      std::vector<Value> items;
      items.reserve(j.size());
      for (const auto& e : j) items.push_back(fromJson(e));
      return Value::list(std::move(items));
    }
    case Json::value_t::object: {
      auto m = std::make_shared<ValueMap>();
      for (auto it = j.begin(); it != j.end(); ++it) m->set(it.key(), fromJson(it.value()));
      return Value(std::move(m));
    }
    default: return {};
  }
}

// The parser's message without its "[json.exception...] " prefix.
std::string plainMessage(const std::string& what) {
  if (!what.empty() && what.front() == '[') {
    auto end = what.find("] ");
    if (end != std::string::npos) return what.substr(end + 2);
  }
  return what;
}

}  // namespace

std::string JsonCodec::encode(const Value& value) {
  // Invalid UTF-8 is replaced with U+FFFD; the library's default handler would throw here.
  return Encoder{}.toJson(value, 0).dump(-1, ' ', false, Json::error_handler_t::replace);
}

JsonDecoded JsonCodec::decode(std::string_view text) {
  // The parser stops at a NUL byte as at the end; JSON never holds one, so what follows it
  // would be dropped unseen.
  if (auto nul = text.find('\0'); nul != std::string_view::npos)
    return {{}, "NUL byte at position " + std::to_string(nul)};
  bool tooDeep = false;
  // Returning false makes the parser discard values but read on, so the flag, not the parsed tree,
  // tells that the limit was passed.
  auto limitDepth = [&tooDeep](int depth, Json::parse_event_t, Json&) {
    if (depth > kMaxDepth) tooDeep = true;
    return !tooDeep;
  };
  try {
    Json j = Json::parse(text.begin(), text.end(), limitDepth);
    if (tooDeep) return {{}, "nesting deeper than " + std::to_string(kMaxDepth) + " levels"};
    return {fromJson(j), std::nullopt};
  } catch (const Json::exception& e) {
    // A syntax error found after the limit was passed is still reported as too deep.
    if (tooDeep) return {{}, "nesting deeper than " + std::to_string(kMaxDepth) + " levels"};
    return {{}, plainMessage(e.what())};
  }
}

}  // namespace oblar
