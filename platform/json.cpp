#include "platform/json.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

namespace oblar {

namespace {

using Json = nlohmann::json;

Json toJson(const Value& v, int depth) {
  if (depth > JsonCodec::kMaxDepth) return nullptr;
  switch (v.kind()) {
    case Value::Kind::Bool: return *v.asBool();
    case Value::Kind::Number: {
      if (auto i = v.asInteger()) return *i;
      double n = *v.asNumber();
      return std::isfinite(n) ? Json(n) : Json(nullptr);
    }
    case Value::Kind::Text: return *v.asText();
    case Value::Kind::List: {
      Json out = Json::array();
      for (const auto& item : v.asList()->items) out.push_back(toJson(item, depth + 1));
      return out;
    }
    case Value::Kind::Map: {
      Json out = Json::object();
      for (const auto& [k, item] : v.asMap()->fields) out[k] = toJson(item, depth + 1);
      return out;
    }
    default: return nullptr;
  }
}

Value fromJson(const Json& j) {
  switch (j.type()) {
    case Json::value_t::boolean: return Value(j.get<bool>());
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
  return toJson(value, 0).dump(-1, ' ', false, Json::error_handler_t::replace);
}

JsonDecoded JsonCodec::decode(std::string_view text) {
  bool tooDeep = false;
  auto limitDepth = [&tooDeep](int depth, Json::parse_event_t, Json&) {
    if (depth > kMaxDepth) tooDeep = true;
    return !tooDeep;
  };
  try {
    Json j = Json::parse(text.begin(), text.end(), limitDepth);
    if (tooDeep) return {{}, "nesting deeper than " + std::to_string(kMaxDepth) + " levels"};
    return {fromJson(j), std::nullopt};
  } catch (const Json::exception& e) {
    if (tooDeep) return {{}, "nesting deeper than " + std::to_string(kMaxDepth) + " levels"};
    return {{}, plainMessage(e.what())};
  }
}

}  // namespace oblar
