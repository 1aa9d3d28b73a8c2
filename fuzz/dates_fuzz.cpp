// libFuzzer target for the date texts of web answers: any text gives a moment, its parts or
// nothing, and a moment read is no age at all against itself.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/time.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto t = oblar::iso8601_to_os_time(text)) {
    if (oblar::ago(t, *t).count != 0) __builtin_trap();
  }
  if (const auto table = oblar::iso8601ToTable(text)) {
    for (const std::string* part : {&table->year, &table->month, &table->day, &table->hour, &table->minute}) {
      for (char c : *part) {
        if (c < '0' || c > '9') __builtin_trap();
      }
    }
  }
  return 0;
}
