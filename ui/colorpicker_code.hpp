// The colour picker's colour code: reading "(r,g,b)" and "#RRGGBB" texts, writing the code,
// and the blends its preview shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/values.hpp"

namespace oblar::colorpicker {

// Three numbers apart by runs of commas and spaces, each cut to a whole number in 0..255;
// brackets, parentheses and "#" are ignored.
std::optional<RgbaColor> parseThreeNumbers(std::string_view text);
// Three pairs of hexadecimal digits of either case (the last pair may be one digit); brackets,
// parentheses and "#" are ignored, and so is what follows the sixth character.
std::optional<RgbaColor> parseHexCode(std::string_view text);
// The three-number form, failing that the hexadecimal form.
std::optional<RgbaColor> parseColorCode(std::string_view text);

// "(r,g,b)".
std::string colorCodeText(const RgbaColor& color);

// The colour at opacity `alpha` (0-255) over an opaque background of one grey level, channel
// by channel: floor(background x (1 - a) + c x a).
RgbaColor blendOver(const RgbaColor& color, int alpha, std::uint8_t background);

}  // namespace oblar::colorpicker
