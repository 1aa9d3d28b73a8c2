/*
 * Converts between PNG bytes and RGBA images through libpng's simplified API. Decoding reports
 * failure in its result, while encoding and file writing throw. Each direction works in two steps
 * on one PngImage: the first learns the size, the second fills a buffer allocated to that size.
 */
#include "platform/render_png.hpp"

#include <png.h>

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace oblar {

namespace {

// Owns libpng's state so that early returns and exceptions release it. Copying is deleted because
// two copies would free the same internal state. The struct must be zeroed and given its version
// before libpng sees it.
struct PngImage {
  png_image img;
  PngImage() {
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
  }
  ~PngImage() { png_image_free(&img); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
};

std::string libpngMessage(const png_image& img) { return img.message[0] ? img.message : "unknown error"; }

}  // namespace

PngDecodeResult decodePng(const ByteData& bytes, std::int64_t maxPixels) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0)
    return {std::nullopt, "not a PNG image"};
  PngImage png;
  if (!png_image_begin_read_from_memory(&png.img, bytes.data(), bytes.size())) {
    return {std::nullopt, "bad PNG image: " + libpngMessage(png.img)};
  }
  // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits and slip under the
  // budget.
  const std::int64_t pixels = std::int64_t{png.img.width} * png.img.height;
  if (png.img.width == 0 || png.img.height == 0 || png.img.width > kMaxPngSide ||
      png.img.height > kMaxPngSide || pixels > maxPixels) {
    return {std::nullopt,
            "PNG image too large: " + std::to_string(png.img.width) + "x" + std::to_string(png.img.height)};
  }
  // Set after the header is read, since that call stores the file's own format here; the new value
  // makes libpng convert to RGBA.
  png.img.format = PNG_FORMAT_RGBA;
  RgbaImage out(static_cast<int>(png.img.width), static_cast<int>(png.img.height));
  if (!png_image_finish_read(&png.img, nullptr, out.pixels.data(), 0, nullptr)) {
    return {std::nullopt, "bad PNG image: " + libpngMessage(png.img)};
  }
  return {std::move(out), {}};
}

ByteData encodePng(const RgbaImage& image) {
  if (image.empty()) throw std::runtime_error("cannot encode an empty image as PNG");
  PngImage png;
  png.img.width = static_cast<png_uint_32>(image.width);
  png.img.height = static_cast<png_uint_32>(image.height);
  png.img.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // This pass writes no bytes and only computes the size to allocate.
  if (!png_image_write_get_memory_size(png.img, size, 0, image.pixels.data(), 0, nullptr)) {
    throw std::runtime_error("PNG encoding failed: " + libpngMessage(png.img));
  }
  ByteData out(size);
  if (!png_image_write_to_memory(&png.img, out.data(), &size, 0, image.pixels.data(), 0, nullptr)) {
    throw std::runtime_error("PNG encoding failed: " + libpngMessage(png.img));
  }
  out.resize(size);
  return out;
}

void writePngFile(const std::string& path, const RgbaImage& image) {
  // Encoded before the file is opened, so an encoding failure leaves an existing file untouched.
  ByteData bytes = encodePng(image);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (f) f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write PNG file " + path);
}

}  // namespace oblar
