#include "ui/crosshair.hpp"

namespace oblar::crosshair {

RgbaColor cellColor(int kind) { return kind == kWhite ? RgbaColor(255, 255, 255, 255) : RgbaColor(0, 0, 0, 102); }

std::vector<Cell> readPattern(std::string_view pattern) {
  std::vector<Cell> cells;
  int column = 0;
  int row = 0;
  for (char c : pattern) {
    // A character is one code point: continuation bytes do not move on.
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;
    if (c == '\n') {
      ++row;
      column = 0;
      continue;
    }
    if (c == '1' || c == '2') cells.push_back({column, row, c == '1' ? kWhite : kDark});
    ++column;
  }
  return cells;
}

}  // namespace oblar::crosshair
