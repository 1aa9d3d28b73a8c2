// A small PNG writer for placeholder pictures (world thumbnails, local AI images).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace oblar::devserver {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

// An RGB PNG of width x height whose pixel (x, y) (y down) is pixel(x, y), with a text
// chunk "Description" holding description (Latin-1 only).
std::string encodePng(int width, int height, const std::function<Rgb(int x, int y)>& pixel,
                      std::string_view description);

}  // namespace oblar::devserver
