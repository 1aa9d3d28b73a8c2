// libFuzzer target for the PNG decoder of images and thumbnails: any input is refused with an
// error or decoded within the pixel budget into an image that encodes and decodes unchanged.
#include <cstddef>
#include <cstdint>

#include "platform/render_png.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const oblar::ByteData bytes(data, data + size);
  const auto result = oblar::decodePng(bytes);
  if (!result.image) {
    if (result.error.empty()) __builtin_trap();
    return 0;
  }
  const auto& image = *result.image;
  const auto pixels = static_cast<std::int64_t>(image.width) * image.height;
  if (pixels <= 0 || pixels > oblar::kMaxPngPixels) __builtin_trap();
  if (image.pixels.size() != static_cast<std::size_t>(pixels) * 4) __builtin_trap();
  const auto back = oblar::decodePng(oblar::encodePng(image));
  if (!back.image || back.image->pixels != image.pixels) __builtin_trap();
  return 0;
}
