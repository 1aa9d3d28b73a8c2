// JSON text <-> the dynamic Value: lists become JSON arrays, maps objects.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/value.hpp"

namespace oblar {

struct JsonDecoded {
  Value value;
  // Why the text is not JSON; absent when it decoded.
  std::optional<std::string> error;
};

class JsonCodec {
 public:
  // Deeper nesting than this is refused when decoding, so server data cannot exhaust the stack.
  static constexpr int kMaxDepth = 256;
  // Values encoded at most; the rest become null.
  static constexpr std::size_t kMaxNodes = 1 << 18;

  // Numbers, texts, booleans, lists and maps; every other kind, non-finite numbers, a list or
  // map inside itself and anything deeper than kMaxDepth or past kMaxNodes become null.
  // Whole numbers are written without a fraction. Never throws.
  static std::string encode(const Value& value);
  // JSON null reads as nil, so a map field holding null is absent. Text after the value (a
  // NUL byte and what follows included) is refused. Never throws.
  static JsonDecoded decode(std::string_view text);
};

}  // namespace oblar
