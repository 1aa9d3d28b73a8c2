// Text for the software renderer: UTF-8 laid out with FreeType into lines, then drawn as
// anti-aliased glyphs into an image. Colour emoji come from the emoji font when it is
// installed; without it (and for any character no font has) a visible box stands in.
//
// Layout works in points from unscaled font metrics, so line breaks and sizes are the same at
// every output scale; only drawing depends on the pixels per point.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/render_target.hpp"

namespace oblar {

// Installed fonts, found by path; the Debian packages that provide them.
inline constexpr std::string_view kTextFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr std::string_view kTextFontPackage = "fonts-dejavu-core";
inline constexpr std::string_view kEmojiFontPath = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
inline constexpr std::string_view kEmojiFontPackage = "fonts-noto-color-emoji";

struct FontPaths {
  std::string text{kTextFontPath};
  std::string emoji{kEmojiFontPath};  // optional
};

enum class GlyphFace { Text, Emoji, Placeholder };

struct PlacedGlyph {
  GlyphFace face = GlyphFace::Placeholder;
  unsigned index = 0;  // glyph index in its face
  double x = 0;        // pen position in points from the line's start
  double advance = 0;  // in points
  bool space = false;
};

struct GlyphLine {
  std::vector<PlacedGlyph> glyphs;
  double width = 0;
};

// Lines top to bottom; the first baseline lies `ascent` below the top.
struct TextLayout {
  std::vector<GlyphLine> lines;
  double fontSize = 0;
  double lineHeight = 0;
  double ascent = 0;
  double width = 0;
  double height = 0;
};

// A drawn text: the layout's top-left corner is at pixel (originX, originY) of the image.
struct TextImage {
  RgbaImage image;
  double originX = 0;
  double originY = 0;
  double pixelsPerPoint = 1;
};

class TextRasterizer {
 public:
  // Throws std::runtime_error naming the missing Debian package when the text font is absent.
  explicit TextRasterizer(const FontPaths& paths = {});
  ~TextRasterizer();
  TextRasterizer(const TextRasterizer&) = delete;
  TextRasterizer& operator=(const TextRasterizer&) = delete;

  bool hasEmojiFont() const;
  // What layout uses, in em: a code point's advance (without the context of a following
  // emoji presentation selector) and the line height.
  double emAdvance(char32_t cp) const;
  double emLineHeight() const;

  // Lines break at newlines and, when wrapWidth > 0, before a word that would pass it (a word
  // wider than the line is cut between characters).
  TextLayout layout(std::string_view utf8, double fontSize, double wrapWidth = 0);
  // Lays out lines broken elsewhere, one GlyphLine each.
  TextLayout layoutLines(const std::vector<std::string>& lines, double fontSize);
  // Glyph coverage in colour (emoji keep their own colours, times colour's alpha).
  TextImage draw(const TextLayout& layout, const RgbaColor& colour, double pixelsPerPoint);
  // The same, kept as a run: drawn again only when the glyphs, colour or scale differ from
  // those of a run drawn since the last endFrame before.
  std::shared_ptr<const TextImage> drawCached(const TextLayout& layout, const RgbaColor& colour,
                                              double pixelsPerPoint);
  // Forgets the runs and line layouts not used since the previous call.
  void endFrame();

 private:
  struct Fonts;
  struct Bitmap {
    RgbaImage pixels;  // premultiplied white coverage, or emoji colour
    int left = 0;
    int top = 0;
    bool colour = false;
  };
  const Bitmap& glyphBitmap(const PlacedGlyph& g, double pixelSize);
  PlacedGlyph choose(char32_t cp, bool emojiPresentation) const;

  struct CachedRun {
    std::shared_ptr<const TextImage> image;
    bool used = true;
  };
  struct CachedLayout {
    TextLayout layout;
    bool used = true;
  };

  std::unique_ptr<Fonts> fonts_;
  std::unordered_map<std::string, CachedRun> runs_;         // by glyphs, colour and scale
  std::unordered_map<std::string, CachedLayout> layouts_;  // by font size and lines
  std::map<std::tuple<GlyphFace, unsigned, long>, Bitmap> cache_;
  mutable std::map<unsigned, double> emojiAdvances_;  // loading an emoji to measure it decodes it
};

// Decodes UTF-8 into code points; malformed bytes become U+FFFD.
std::vector<char32_t> decodeUtf8(std::string_view s);

}  // namespace oblar
