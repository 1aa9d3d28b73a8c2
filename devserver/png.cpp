/*
 * Builds a whole PNG in memory from a callback that gives the colour of each pixel. encodePng
 * gathers the uncompressed rows first, then writes the signature and four chunks in order: header,
 * text, compressed pixels and end mark. Each chunk goes through putChunk, which adds the length
 * and checksum that readers verify. Nothing is kept between calls, and a zlib failure leaves as an
 * exception.
 */
#include "devserver/png.hpp"

#include <zlib.h>

#include <stdexcept>
#include <vector>

namespace oblar::devserver {

namespace {

// Highest byte first, as PNG requires: 256 becomes the bytes 0, 0, 1, 0.
void putU32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}

void putChunk(std::string& out, std::string_view type, std::string_view data) {
  // The length counts the data alone, while the checksum below covers type and data together.
  putU32(out, static_cast<std::uint32_t>(data.size()));
  std::string body(type);
  body += data;
  out += body;
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  putU32(out, static_cast<std::uint32_t>(crc));
}

std::string deflate(const std::string& raw) {
  // Starts as the worst-case size for the buffer; compress2 then replaces it with the size really
  // used, so only that part is returned.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<Bytef> buffer(size);
  if (compress2(buffer.data(), &size, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), Z_BEST_SPEED) != Z_OK) {
    throw std::runtime_error("png compression failed");
  }
  return std::string(reinterpret_cast<const char*>(buffer.data()), size);
}

}  // namespace

std::string encodePng(int width, int height, const std::function<Rgb(int x, int y)>& pixel,
                      std::string_view description) {
  std::string raw;
  // Each row takes one filter byte plus three bytes a pixel: a 2 x 2 picture has 2 * (1 + 6) = 14
  // raw bytes.
  raw.reserve(static_cast<std::size_t>(height) * (1 + static_cast<std::size_t>(width) * 3));
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // filter: none
    for (int x = 0; x < width; ++x) {
      Rgb c = pixel(x, y);
      raw += static_cast<char>(c.r);
      raw += static_cast<char>(c.g);
      raw += static_cast<char>(c.b);
    }
  }
  std::string header;
  putU32(header, static_cast<std::uint32_t>(width));
  putU32(header, static_cast<std::uint32_t>(height));
  // The explicit length keeps the zero bytes, which would otherwise end the string early.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
  std::string text = "Description";
  text += '\0';
  text += description;

  std::string png("\x89PNG\r\n\x1a\n", 8);
  putChunk(png, "IHDR", header);
  putChunk(png, "tEXt", text);
  putChunk(png, "IDAT", deflate(raw));
  putChunk(png, "IEND", "");
  return png;
}

}  // namespace oblar::devserver
