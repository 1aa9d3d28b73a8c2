/*
 * Checks the steps from UTF-8 bytes to drawn text: decoding, layout into lines of glyphs, and
 * rasterizing at a scale. Layout works in points and drawing in pixels, so the drawing tests find
 * the box of visible pixels, convert it back through the image's origin and scale, and compare it
 * with the layout. Font choice is covered by rasterizers with and without an emoji font and one
 * whose text font is missing.
 */
#include "platform/render_text.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace oblar {
namespace {

// The starting bounds are inverted, so the first visible pixel sets all four. With no ink they
// stay that way, which is why callers assert on the pixel count before they use the bounds.
struct Ink {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // inclusive bounds
  int pixels = 0;
};

Ink inkOf(const RgbaImage& img) {
  Ink ink;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      // Pixels under half coverage are ignored, so faint antialiased fringes do not widen the box.
      if (img.at(x, y).a < 128) continue;
      ink.x0 = std::min(ink.x0, x);
      ink.y0 = std::min(ink.y0, y);
      ink.x1 = std::max(ink.x1, x);
      ink.y1 = std::max(ink.y1, y);
      ++ink.pixels;
    }
  }
  return ink;
}

TEST(RenderTextTest, Utf8DecodingReplacesMalformedBytes) {
  struct Case {
    std::string in;
    std::vector<char32_t> out;
  };
  // Each malformed byte gives its own U+FFFD, even when several belong to one sequence: the
  // cut-short E2 82 gives two. In the valid case C3 A9, the low bits 3 and 0x29 join to 3 * 64 +
  // 41 = 0xE9.
  for (const Case& c : std::vector<Case>{{"a\xC3\xA9", {U'a', 0xE9}},
                                         {"\xF0\x9F\x98\x80", {0x1F600}},
                                         {"\xC0\xAF", {0xFFFD, 0xFFFD}},              // overlong
                                         {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},  // surrogate
                                         {"\xE2\x82", {0xFFFD, 0xFFFD}},              // truncated
                                         {"\xFF", {0xFFFD}}}) {
    EXPECT_EQ(decodeUtf8(c.in), c.out) << c.in;
  }
}

TEST(RenderTextTest, LayoutBreaksLinesAtNewlinesAndWrapWidth) {
  TextRasterizer text;
  TextLayout one = text.layout("aaa bbb", 20);
  ASSERT_EQ(one.lines.size(), 1u);
  EXPECT_GT(one.width, 40);
  EXPECT_NEAR(one.height, one.lineHeight, 1e-9);
  EXPECT_GT(one.lineHeight, 20);

  // One point of slack keeps rounding from breaking the first two words apart, while the third
  // word cannot fit.
  TextLayout wrapped = text.layout("aaa bbb ccc", 20, one.width + 1);
  ASSERT_EQ(wrapped.lines.size(), 2u);
  EXPECT_NEAR(wrapped.lines[0].width, one.width, 1e-9);  // the space at the break is dropped
  EXPECT_EQ(wrapped.lines[1].glyphs.size(), 3u);         // "ccc"
  EXPECT_NEAR(wrapped.lines[1].glyphs[0].x, 0, 1e-9);
  EXPECT_NEAR(wrapped.height, 2 * wrapped.lineHeight, 1e-9);

  // A newline at the end opens a further, empty line.
  EXPECT_EQ(text.layout("a\nb\n", 20).lines.size(), 3u);
  // With no space to break at, the word itself is split so that each line keeps to the limit.
  TextLayout cut = text.layout("abcdefgh", 20, 30);  // one word wider than the line
  EXPECT_GT(cut.lines.size(), 1u);
  for (const GlyphLine& l : cut.lines) EXPECT_LE(l.width, 30.0);
}

TEST(RenderTextTest, GlyphsLieInsideTheLayoutBoxInTheirColour) {
  TextRasterizer text;
  for (double scale : {1.0, 2.0}) {
    TextLayout l = text.layout("Hello", 20);
    // The scale affects drawing only; the layout stays in points, so both passes can use the same
    // limits.
    TextImage img = text.draw(l, {200, 30, 40}, scale);
    Ink ink = inkOf(img.image);
    ASSERT_GT(ink.pixels, 50 * scale) << scale;
    // Relative to the layout's top-left corner, in points.
    double left = (ink.x0 - img.originX) / scale, right = (ink.x1 + 1 - img.originX) / scale;
    // Ink bounds are inclusive, so the 1 added gives the far edge of the last pixel. An origin of
    // 2, a last ink row of 31 and scale 2 would give (31 + 1 - 2) / 2 = 15 points.
    double top = (ink.y0 - img.originY) / scale, bottom = (ink.y1 + 1 - img.originY) / scale;
    EXPECT_GE(left, 0);
    EXPECT_LE(left, 3);
    EXPECT_LE(right, l.width + 1);
    EXPECT_GE(right, l.width - 3);
    EXPECT_GE(top, 0);
    EXPECT_LE(bottom, l.ascent + 1);  // no descenders in "Hello"
    EXPECT_GE(bottom, l.ascent - 1);
    RgbaColor c = img.image.at(ink.x0, (ink.y0 + ink.y1) / 2);  // the H's stem
    EXPECT_EQ(c.r, 200);
    EXPECT_EQ(c.g, 30);
    EXPECT_EQ(c.b, 40);
  }
}

TEST(RenderTextTest, EmojiInColourOrAPlaceholderBox) {
  // A missing emoji font fails the test outright and names the package to install, where the
  // placeholder would otherwise be drawn.
  ASSERT_TRUE(std::filesystem::exists(kEmojiFontPath)) << "install " << kEmojiFontPackage;
  TextRasterizer withEmoji;
  EXPECT_TRUE(withEmoji.hasEmojiFont());
  TextImage img = withEmoji.draw(withEmoji.layout("\xF0\x9F\x98\x80", 32), RgbaColor::black(), 1);
  Ink ink = inkOf(img.image);
  ASSERT_GT(ink.pixels, 200);
  RgbaColor face = img.image.at((ink.x0 + ink.x1) / 2, ink.y0 + (ink.y1 - ink.y0) / 4);
  EXPECT_GT(face.r, 180);  // yellow, not the black text colour
  EXPECT_GT(face.g, 120);

  TextRasterizer noEmoji(FontPaths{std::string(kTextFontPath), ""});
  EXPECT_FALSE(noEmoji.hasEmojiFont());
  TextImage box = noEmoji.draw(noEmoji.layout("\xF0\x9F\x98\x80", 32), {0, 0, 255}, 1);
  Ink boxInk = inkOf(box.image);
  ASSERT_GT(boxInk.pixels, 40);
  // The leftmost ink at half height is the box's outline, drawn in the text colour.
  EXPECT_EQ(box.image.at(boxInk.x0, (boxInk.y0 + boxInk.y1) / 2), RgbaColor(0, 0, 255));
  EXPECT_EQ(box.image.at((boxInk.x0 + boxInk.x1) / 2, (boxInk.y0 + boxInk.y1) / 2).a, 0);  // hollow
}

// The editor's button labels, with and without a presentation selector, each show a glyph of
// an installed font at the platform's font sizes.
TEST(RenderTextTest, EditorLabelsShowTheirGlyphsAtEverySize) {
  ASSERT_TRUE(std::filesystem::exists(kEmojiFontPath)) << "install " << kEmojiFontPackage;
  TextRasterizer text;
  for (const char* label : {"💾", "📷", "👤", "✏️", "✏", "🪞", "🧪", "↻", "❌", "🎯", "🖌️", "✅"}) {
    for (double size : {14.0, 20.0, 28.0}) {
      for (double scale : {1.0, 2.0}) {
        TextLayout layout = text.layout(label, size);
        ASSERT_EQ(layout.lines.size(), 1u) << label;
        // A presentation selector must not take a glyph of its own: the pencil with and without
        // one both give a single glyph.
        ASSERT_EQ(layout.lines[0].glyphs.size(), 1u) << label;
        EXPECT_NE(layout.lines[0].glyphs[0].face, GlyphFace::Placeholder) << label;
        TextImage img = text.draw(layout, RgbaColor::white(), scale);
        const double pixels = size * scale;
        // The ink must cover a twentieth of the font-size square: about 10 pixels at 14 px and 157
        // at 56 px.
        EXPECT_GT(inkOf(img.image).pixels, pixels * pixels / 20) << label << " at " << pixels << " px";
      }
    }
  }
}

TEST(RenderTextTest, MissingTextFontNamesItsPackage) {
  try {
    // The constructor itself must throw, so a wrong path shows up before any text is laid out.
    TextRasterizer text(FontPaths{"/nonexistent/DejaVuSans.ttf", ""});
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(
        e.what(),
        "text font not found: /nonexistent/DejaVuSans.ttf (install the Debian package fonts-dejavu-core)");
  }
}

}  // namespace
}  // namespace oblar
