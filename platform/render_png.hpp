// PNG reading and writing for the renderer: image quads read PNG bytes, captures are written as
// PNG files.
#pragma once

#include <optional>
#include <string>

#include "platform/render_target.hpp"
#include "platform/values.hpp"

namespace oblar {

// Largest width or height accepted when decoding; larger images are refused before any
// pixel memory is taken.
inline constexpr int kMaxPngSide = 8192;

struct PngDecodeResult {
  std::optional<RgbaImage> image;
  std::string error;  // set when image is absent
};

// Decodes PNG bytes into RGBA; anything else (JPEG, truncated or oversized data) gives an error.
PngDecodeResult decodePng(const ByteData& bytes);
// Encodes an RGBA image as PNG bytes. Throws std::runtime_error on failure.
ByteData encodePng(const RgbaImage& image);
// Writes the image as a PNG file. Throws std::runtime_error naming the path on failure.
void writePngFile(const std::string& path, const RgbaImage& image);

}  // namespace oblar
