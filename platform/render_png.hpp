// PNG reading and writing for the renderer: image quads read PNG bytes, captures are written as
// PNG files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/render_target.hpp"
#include "platform/values.hpp"

namespace oblar {

// Largest width or height accepted when decoding; larger images are refused before any
// pixel memory is taken.
inline constexpr int kMaxPngSide = 8192;
// The pixels an image may decode to unless its use asks for another budget: 2048 x 2048
// (16 MiB of RGBA), above any picture a quad or a thumbnail shows. A few bytes of PNG can
// claim far more, so the budget is checked before any pixel memory is taken.
inline constexpr std::int64_t kMaxPngPixels = std::int64_t{1} << 22;

struct PngDecodeResult {
  std::optional<RgbaImage> image;
  std::string error;  // set when image is absent
};

// Decodes PNG bytes into RGBA; anything else (JPEG, truncated data, a side over kMaxPngSide
// or more pixels than maxPixels) gives an error.
PngDecodeResult decodePng(const ByteData& bytes, std::int64_t maxPixels = kMaxPngPixels);
// Encodes an RGBA image as PNG bytes. Throws std::runtime_error on failure.
ByteData encodePng(const RgbaImage& image);
// Writes the image as a PNG file. Throws std::runtime_error naming the path on failure.
void writePngFile(const std::string& path, const RgbaImage& image);

}  // namespace oblar
