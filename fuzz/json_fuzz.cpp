// libFuzzer target for the JSON decoder of web answers: any text is refused with an error or
// decoded into a value whose encoding decodes and encodes again to the same text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto decoded = oblar::JsonCodec::decode(text);
  if (decoded.error) {
    if (!decoded.value.isNil()) __builtin_trap();
    return 0;
  }
  const std::string once = oblar::JsonCodec::encode(decoded.value);
  const auto again = oblar::JsonCodec::decode(once);
  if (again.error || oblar::JsonCodec::encode(again.value) != once) __builtin_trap();
  return 0;
}
