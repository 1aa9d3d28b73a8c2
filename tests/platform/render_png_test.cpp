/*
 * Encodes small images to PNG and decodes them again, then feeds the decoder damaged or oversized
 * input and checks the reported error. The bad cases are derived from one good encoding by
 * patching header bytes and recomputing the checksum, so the decoder gets as far as the size
 * check. File writing is checked through a temporary file and a path that cannot be opened.
 */
#include "platform/render_png.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace oblar {
namespace {

// Alpha is set to 128 and 4 on two pixels, and both rows hold data, so lost alpha or swapped rows
// would change the round trip.
RgbaImage sample() {
  RgbaImage img(3, 2);
  img.set(0, 0, {255, 0, 0});
  img.set(1, 0, {0, 255, 0, 128});
  img.set(2, 1, {1, 2, 3, 4});
  return img;
}

std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFF;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    // The mask 0u - (c & 1) is all ones when the low bit is set and zero otherwise, which applies
    // the polynomial without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

void putBigEndian(ByteData& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

TEST(RenderPngTest, RoundTripKeepsPixels) {
  RgbaImage img = sample();
  PngDecodeResult back = decodePng(encodePng(img));
  ASSERT_TRUE(back.image) << back.error;
  EXPECT_EQ(back.image->width, 3);
  EXPECT_EQ(back.image->height, 2);
  EXPECT_EQ(back.image->pixels, img.pixels);
}

TEST(RenderPngTest, BadBytesGiveAnErrorAndNoImage) {
  ByteData good = encodePng(sample());
  ByteData truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  // IHDR claims 100000 x 1 pixels, with a valid checksum.
  ByteData huge = good;
  // The width follows the 8 signature bytes, the 4 length bytes and the 4 type bytes, so it starts
  // at 16; the height follows at 20.
  putBigEndian(huge, 16, 100000);
  // The checksum covers the type and 13 data bytes, 17 in all from offset 12, and is stored right
  // after them at 29.
  putBigEndian(huge, 29, crc32(&huge[12], 17));
  // 4096 x 4096 (within the side limit, over the default pixel budget).
  ByteData overBudget = good;
  putBigEndian(overBudget, 16, 4096);
  putBigEndian(overBudget, 20, 4096);
  putBigEndian(overBudget, 29, crc32(&overBudget[12], 17));
  ByteData jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'};
  struct Case {
    const char* name;
    ByteData bytes;
    const char* error;
  };
  for (const Case& c : std::vector<Case>{{"empty", {}, "not a PNG image"},
                                         {"jpeg", jpeg, "not a PNG image"},
                                         {"truncated", truncated, "bad PNG image"},
                                         {"huge", huge, "PNG image too large: 100000x2"},
                                         {"over the pixel budget", overBudget, "PNG image too large: 4096x4096"}}) {
    PngDecodeResult r = decodePng(c.bytes);
    EXPECT_FALSE(r.image) << c.name;
    // A match at position 0 makes this a prefix test, so the decoder may add detail after the
    // expected text.
    EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << c.name << ": " << r.error;
  }
  // A use with a larger budget reads on (and finds the pixel data missing); a smaller one
  // refuses even the small image.
  EXPECT_EQ(decodePng(overBudget, std::int64_t{1} << 24).error.rfind("bad PNG image", 0), 0u);
  // The sample has 3 * 2 = 6 pixels, one over this budget.
  EXPECT_EQ(decodePng(good, 5).error, "PNG image too large: 3x2");
}

TEST(RenderPngTest, WritesAFileOrNamesThePath) {
  std::filesystem::path path = std::filesystem::temp_directory_path() / "oblar_render_png_test.png";
  writePngFile(path.string(), sample());
  std::ifstream f(path, std::ios::binary);
  ByteData bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(decodePng(bytes).image);
  std::filesystem::remove(path);
  EXPECT_THROW(
      {
        try {
          writePngFile("/nonexistent-dir/x.png", sample());
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "cannot write PNG file /nonexistent-dir/x.png");
          // Rethrown so that EXPECT_THROW still sees the exception after its message is checked.
          throw;
        }
      },
      std::runtime_error);
}

}  // namespace
}  // namespace oblar
