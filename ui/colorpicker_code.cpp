/*
 * Turns typed text into a colour, writes a colour back as text, and blends a colour over a grey
 * level. Parsing strips brackets and hash signs, then tries three decimal numbers and falls back
 * to hex pairs. A part that can't be read makes the whole attempt give nothing, so no half-read
 * colour gets out. Text from colorCodeText reads back through the three-number form.
 */
#include "ui/colorpicker_code.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

namespace oblar::colorpicker {

namespace {

std::string withoutDecoration(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '[' && c != ']' && c != '(' && c != ')' && c != '#') out += c;
  }
  return out;
}

// Runs of separators count as one, so "255, 0 ,0" gives three parts and no empty ones. The parts
// are views into the text, which must outlive them.
std::vector<std::string_view> splitAtCommasAndSpaces(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < text.size()) {
    i = text.find_first_not_of(", ", i);
    if (i == std::string_view::npos) break;
    std::size_t end = text.find_first_of(", ", i);
    if (end == std::string_view::npos) end = text.size();
    parts.push_back(text.substr(i, end - i));
    i = end;
  }
  return parts;
}

// True for an empty string, which lets decimalNumber accept "5." and ".5".
bool allDigits(std::string_view s) {
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// A decimal number: sign, digits, an optional fraction and an optional exponent.
std::optional<double> decimalNumber(std::string_view s) {
  std::size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
  const std::size_t exp = s.find_first_of("eE", i);
  const std::string_view mantissa =
      s.substr(i, exp == std::string_view::npos ? std::string_view::npos : exp - i);
  const std::size_t dot = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, dot);
  const std::string_view fraction =
      dot == std::string_view::npos ? std::string_view{} : mantissa.substr(dot + 1);
  // Refuses text without any digits before the exponent, such as "", "-", "." or "e5".
  if (whole.empty() && fraction.empty()) return std::nullopt;
  // The shape is checked by hand because std::from_chars would also accept words such as "inf" and
  // "nan".
  if (!allDigits(whole) || !allDigits(fraction)) return std::nullopt;
  if (exp != std::string_view::npos) {
    std::string_view e = s.substr(exp + 1);
    if (!e.empty() && (e[0] == '-' || e[0] == '+')) e.remove_prefix(1);
    if (e.empty() || !allDigits(e)) return std::nullopt;
  }
  // std::from_chars takes a leading minus but not a plus.
  if (s[0] == '+') s.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // A value out of range, such as 1e999, fails here.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// The fraction is cut off before the range check, so "255.9" gives 255 and "-0.5" gives 0, while
// "256" is refused.
std::optional<int> component(std::string_view part) {
  const auto n = decimalNumber(part);
  if (!n) return std::nullopt;
  const double whole = std::trunc(*n);
  if (whole < 0 || whole > 255) return std::nullopt;
  return static_cast<int>(whole);
}

// Also takes a single digit: "F" is 15, and "FF" is 15 * 16 + 15 = 255.
std::optional<int> hexPair(std::string_view pair) {
  if (pair.empty()) return std::nullopt;
  int value = 0;
  for (char c : pair) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
    value = value * 16 + digit;
  }
  return value;
}

}  // namespace

std::optional<RgbaColor> parseThreeNumbers(std::string_view text) {
  const std::string bare = withoutDecoration(text);
  const auto parts = splitAtCommasAndSpaces(bare);
  if (parts.size() != 3) return std::nullopt;
  std::array<int, 3> rgb{};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto c = component(parts[i]);
    if (!c) return std::nullopt;
    rgb[i] = *c;
  }
  return RgbaColor(rgb[0], rgb[1], rgb[2]);
}

std::optional<RgbaColor> parseHexCode(std::string_view text) {
  const std::string bare = withoutDecoration(text);
  const std::string_view rest(bare);
  std::array<int, 3> rgb{};
  for (std::size_t i = 0; i < 3; ++i) {
    // substr throws when its start lies past the end, so the start is capped; a short text then
    // yields an empty pair and is refused. "#FF8000" gives 255, 128, 0, and characters after the
    // sixth are ignored.
    const auto c = hexPair(rest.substr(std::min(2 * i, rest.size()), 2));
    if (!c) return std::nullopt;
    rgb[i] = *c;
  }
  return RgbaColor(rgb[0], rgb[1], rgb[2]);
}

// The order is settled by the count of parts: "102030" is a single part, so it falls through to
// hex and gives 16, 32, 48.
std::optional<RgbaColor> parseColorCode(std::string_view text) {
  if (auto c = parseThreeNumbers(text)) return c;
  return parseHexCode(text);
}

std::string colorCodeText(const RgbaColor& color) {
  return fmt::format("({},{},{})", color.r, color.g, color.b);
}

RgbaColor blendOver(const RgbaColor& color, int alpha, std::uint8_t background) {
  // In whole numbers, so an opaque colour comes out exactly itself.
  alpha = std::clamp(alpha, 0, 255);
  // The sum is done in int, so it can't overflow a byte, and the division rounds down. Channel 0
  // at alpha 128 over 255 gives 255 * 127 / 255 = 127.
  auto channel = [&](std::uint8_t c) { return (background * (255 - alpha) + c * alpha) / 255; };
  return RgbaColor(channel(color.r), channel(color.g), channel(color.b));
}

}  // namespace oblar::colorpicker
