// libFuzzer target for the colour codes typed into the colour picker: any text gives a colour
// or nothing, and a colour read writes as a code that reads back to it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ui/colorpicker_code.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto color = oblar::colorpicker::parseColorCode(text);
  if (!color) return 0;
  const auto back = oblar::colorpicker::parseColorCode(oblar::colorpicker::colorCodeText(*color));
  if (!back || back->r != color->r || back->g != color->g || back->b != color->b) __builtin_trap();
  return 0;
}
