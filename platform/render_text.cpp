/*
 * Turns UTF-8 text into lines of positioned glyphs and those into pixels. Layout decodes the
 * bytes, picks a face for each code point and moves a pen along in points; drawing fetches or
 * renders each glyph's bitmap at the pixel size and composites it on a canvas. Bitmaps, drawn runs
 * and line layouts are cached in maps, and the FreeType faces carry a current size and glyph slot.
 * None of this shared state is locked, so calls on one rasterizer must not overlap.
 */
#include "platform/render_text.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace oblar {

namespace {

constexpr std::size_t kMaxCachedGlyphs = 4096;
constexpr std::size_t kMaxCachedRuns = 4096;

// Appends the raw bytes of a value to a cache key. Such keys mean something only within this
// process, and two values match only when their bytes do.
template <class T>
void putBytes(std::string& key, const T& v) {
  key.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// An entry survives a sweep if it was used since the last one. New entries start as used, so one
// that is never asked for again passes the first sweep and goes at the second.
template <class Map>
void sweep(Map& map) {
  for (auto it = map.begin(); it != map.end();) {
    if (!it->second.used) {
      it = map.erase(it);
    } else {
      it->second.used = false;
      ++it;
    }
  }
}
// Placeholder box, in em: advance, inset, width and height.
constexpr double kBoxAdvance = 0.75, kBoxInset = 0.1, kBoxWidth = 0.55, kBoxHeight = 0.7;

// These code points take no room and draw nothing: layout skips them, so an emoji sequence joined
// by U+200D comes out as its separate emoji.
bool isEmojiModifier(char32_t cp) {
  return cp == 0xFE0F || cp == 0xFE0E || cp == 0x200D || (cp >= 0x1F3FB && cp <= 0x1F3FF);
}

// Keeps the coverage in alpha over white, so that draw can put in the text colour later and one
// cached bitmap serves every colour.
RgbaImage coverageImage(const FT_Bitmap& b) {
  RgbaImage img(static_cast<int>(b.width), static_cast<int>(b.rows));
  for (int y = 0; y < img.height; ++y) {
    // Rows are pitch bytes apart, which can differ from the width because of padding.
    const unsigned char* row = b.buffer + static_cast<long>(y) * b.pitch;
    for (int x = 0; x < img.width; ++x) {
      std::uint8_t cov = 0;
      if (b.pixel_mode == FT_PIXEL_MODE_GRAY) cov = row[x];
      // Monochrome rows pack eight pixels to a byte, highest bit first: x = 10 reads byte 1,
      // shifted right by 5.
      if (b.pixel_mode == FT_PIXEL_MODE_MONO) cov = (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
      img.set(x, y, RgbaColor(255, 255, 255, cov));
    }
  }
  return img;
}

// Premultiplied BGRA to straight RGBA.
RgbaImage colourImage(const FT_Bitmap& b) {
  RgbaImage img(static_cast<int>(b.width), static_cast<int>(b.rows));
  for (int y = 0; y < img.height; ++y) {
    const unsigned char* row = b.buffer + static_cast<long>(y) * b.pitch;
    for (int x = 0; x < img.width; ++x) {
      const unsigned char* p = row + x * 4;
      int a = p[3];
      RgbaColor c = RgbaColor::transparent();
      if (a > 0) {
        // Dividing by alpha undoes the premultiplication: 64 at alpha 128 becomes 127. The cap
        // holds channels that exceed their alpha, and alpha 0 never gets here, so nothing divides
        // by zero.
        c.r = static_cast<std::uint8_t>(std::min(255, p[2] * 255 / a));
        c.g = static_cast<std::uint8_t>(std::min(255, p[1] * 255 / a));
        c.b = static_cast<std::uint8_t>(std::min(255, p[0] * 255 / a));
        c.a = static_cast<std::uint8_t>(a);
      }
      img.set(x, y, c);
    }
  }
  return img;
}

// Resamples to the given size: area average when shrinking, bilinear when growing.
RgbaImage resampled(const RgbaImage& src, int w, int h) {
  RgbaImage out(w, h);
  double sx = static_cast<double>(src.width) / w, sy = static_cast<double>(src.height) / h;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Each output pixel covers a box of whole source pixels, at least one wide and high. Going
      // from 4 columns to 2 averages columns 0-1 and 2-3; going from 2 to 4 reads each column
      // twice.
      int x0 = static_cast<int>(x * sx), x1 = std::max(x0 + 1, static_cast<int>((x + 1) * sx));
      int y0 = static_cast<int>(y * sy), y1 = std::max(y0 + 1, static_cast<int>((y + 1) * sy));
      double acc[4] = {0, 0, 0, 0};
      for (int j = y0; j < std::min(y1, src.height); ++j) {
        for (int i = x0; i < std::min(x1, src.width); ++i) {
          RgbaColor c = src.at(i, j);
          // Colours are weighted by alpha so that transparent pixels don't darken the edges.
          // Opaque red beside transparent black averages to full red at alpha 128, not to a dark
          // red.
          acc[0] += c.r * c.a;
          acc[1] += c.g * c.a;
          acc[2] += c.b * c.a;
          acc[3] += c.a;
        }
      }
      int n = (std::min(y1, src.height) - y0) * (std::min(x1, src.width) - x0);
      if (acc[3] <= 0 || n <= 0) continue;
      RgbaColor c;
      c.r = static_cast<std::uint8_t>(std::lround(acc[0] / acc[3]));
      c.g = static_cast<std::uint8_t>(std::lround(acc[1] / acc[3]));
      c.b = static_cast<std::uint8_t>(std::lround(acc[2] / acc[3]));
      c.a = static_cast<std::uint8_t>(std::lround(acc[3] / n));
      out.set(x, y, c);
    }
  }
  return out;
}

// Draws a hollow white box that is tinted like text. At 20 pixels it is 11 by 14 with a stroke of
// 1, starting 2 pixels right of the pen; top equals the height, so the box stands on the baseline.
// The minimum of 3 leaves a hole at tiny sizes.
RgbaImage placeholderBox(double pixelSize, int& left, int& top) {
  int w = std::max(3, static_cast<int>(std::lround(kBoxWidth * pixelSize)));
  int h = std::max(3, static_cast<int>(std::lround(kBoxHeight * pixelSize)));
  int stroke = std::max(1, static_cast<int>(std::lround(pixelSize * 0.07)));
  RgbaImage img(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      bool edge = x < stroke || y < stroke || x >= w - stroke || y >= h - stroke;
      if (edge) img.set(x, y, RgbaColor::white());
    }
  }
  left = static_cast<int>(std::lround(kBoxInset * pixelSize));
  top = h;
  return img;
}

}  // namespace

// Owns the FreeType handles. Faces are released before the library they belong to, and the null
// checks let a constructor that throws halfway release just what it had opened.
struct TextRasterizer::Fonts {
  FT_Library lib = nullptr;
  FT_Face text = nullptr;
  FT_Face emoji = nullptr;
  double emojiPpem = 0;

  ~Fonts() {
    if (emoji) FT_Done_Face(emoji);
    if (text) FT_Done_Face(text);
    if (lib) FT_Done_FreeType(lib);
  }
};

std::vector<char32_t> decodeUtf8(std::string_view s) {
  std::vector<char32_t> out;
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length, with 0 for a byte that can't start one. C3 A9 has
    // length 2: 3 from the lead, shifted by 6 and joined with 29 hex, gives U+00E9.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t cp = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      ok = (c >> 6) == 2;
      cp = (cp << 6) | (c & 0x3F);
    }
    // The smallest code point each length may encode. Longer spellings than needed are refused,
    // such as C0 80 for zero, as are surrogates and values past U+10FFFF.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    out.push_back(ok ? cp : 0xFFFD);
    // After a malformed sequence only one byte is skipped, so valid text behind it is kept: E2 82
    // 41 gives U+FFFD twice, then A.
    i += ok ? len : 1;
  }
  return out;
}

TextRasterizer::TextRasterizer(const FontPaths& paths) : fonts_(std::make_unique<Fonts>()) {
  if (!std::filesystem::exists(paths.text)) {
    throw std::runtime_error("text font not found: " + paths.text + " (install the Debian package " +
                             std::string(kTextFontPackage) + ")");
  }
  if (FT_Init_FreeType(&fonts_->lib) != 0) throw std::runtime_error("FreeType initialisation failed");
  if (FT_New_Face(fonts_->lib, paths.text.c_str(), 0, &fonts_->text) != 0) {
    throw std::runtime_error("text font unreadable: " + paths.text);
  }
  // The emoji face is optional: if it can't be opened or has no fixed bitmap size to select, the
  // pointer ends up null and choose goes on without it.
  if (!paths.emoji.empty() && std::filesystem::exists(paths.emoji) &&
      FT_New_Face(fonts_->lib, paths.emoji.c_str(), 0, &fonts_->emoji) == 0) {
    if (fonts_->emoji->num_fixed_sizes > 0 && FT_Select_Size(fonts_->emoji, 0) == 0) {
      // The size is in 26.6 fixed point, hence the 64. This strike stays selected for good;
      // advances and bitmaps are scaled from it.
      fonts_->emojiPpem = fonts_->emoji->available_sizes[0].y_ppem / 64.0;
    } else {
      FT_Done_Face(fonts_->emoji);
      fonts_->emoji = nullptr;
    }
  }
}

TextRasterizer::~TextRasterizer() = default;

bool TextRasterizer::hasEmojiFont() const { return fonts_->emoji != nullptr; }

double TextRasterizer::emAdvance(char32_t cp) const {
  if (isEmojiModifier(cp) || cp == '\r') return 0;
  return choose(cp == '\t' ? U' ' : cp, false).advance;
}

double TextRasterizer::emLineHeight() const {
  return static_cast<double>(fonts_->text->height) / fonts_->text->units_per_EM;
}

// Picks the face and gives the advance in em, which layout scales to points. Glyph index 0 means
// the face lacks the character. Emoji wins when asked for, from U+1F000 up, or when the text face
// has no glyph; a preferred emoji that the emoji face lacks becomes the box even if the text face
// has it.
PlacedGlyph TextRasterizer::choose(char32_t cp, bool emojiPresentation) const {
  PlacedGlyph g;
  FT_UInt textIndex = FT_Get_Char_Index(fonts_->text, cp);
  FT_UInt emojiIndex = fonts_->emoji ? FT_Get_Char_Index(fonts_->emoji, cp) : 0;
  bool preferEmoji = emojiPresentation || cp >= 0x1F000;
  if (emojiIndex && (preferEmoji || !textIndex)) {
    auto [it, added] = emojiAdvances_.try_emplace(emojiIndex, 0.0);
    if (added) {
      FT_Fixed adv = 0;
      FT_Get_Advance(fonts_->emoji, emojiIndex, FT_LOAD_COLOR, &adv);
      // The advance is in 16.16 pixels of the selected strike, so 125 pixels at 100 pixels per em
      // is 1.25 em.
      it->second = adv / 65536.0 / fonts_->emojiPpem;
    }
    return {GlyphFace::Emoji, emojiIndex, 0, it->second};
  }
  if (textIndex && !preferEmoji) {
    // Unscaled font units don't depend on the size glyphBitmap last set on this face: 1024 units
    // of 2048 per em give 0.5.
    FT_Fixed adv = 0;
    FT_Get_Advance(fonts_->text, textIndex, FT_LOAD_NO_SCALE, &adv);
    return {GlyphFace::Text, textIndex, 0, static_cast<double>(adv) / fonts_->text->units_per_EM};
  }
  return {GlyphFace::Placeholder, 0, 0, kBoxAdvance};
}

TextLayout TextRasterizer::layout(std::string_view utf8, double fontSize, double wrapWidth) {
  TextLayout out;
  FT_Face f = fonts_->text;
  out.fontSize = fontSize;
  out.lineHeight = emLineHeight() * fontSize;
  out.ascent = static_cast<double>(f->ascender) / f->units_per_EM * fontSize;
  std::vector<char32_t> cps = decodeUtf8(utf8);
  GlyphLine line;
  int lastSpace = -1;  // index in line.glyphs of the last space
  auto finish = [&](GlyphLine& l) {
    l.width = l.glyphs.empty() ? 0 : l.glyphs.back().x + l.glyphs.back().advance;
    out.width = std::max(out.width, l.width);
    out.lines.push_back(std::move(l));
    l = GlyphLine{};
  };
  for (std::size_t i = 0; i < cps.size(); ++i) {
    char32_t cp = cps[i];
    if (cp == '\n') {
      finish(line);
      lastSpace = -1;
      continue;
    }
    if (isEmojiModifier(cp) || cp == '\r') continue;
    bool emojiPresentation = i + 1 < cps.size() && cps[i + 1] == 0xFE0F;
    PlacedGlyph g = choose(cp == '\t' ? U' ' : cp, emojiPresentation);
    g.advance *= fontSize;
    g.x = line.glyphs.empty() ? 0 : line.glyphs.back().x + line.glyphs.back().advance;
    bool space = cp == ' ' || cp == '\t';
    g.space = space;
    // Spaces never cause a break; they may hang past the edge. The first glyph of a line is placed
    // however wide it is, so no break yields an empty line ahead of it.
    if (wrapWidth > 0 && !space && !line.glyphs.empty() && g.x + g.advance > wrapWidth) {
      GlyphLine next;
      // The word begun after the last space moves down, and the spaces before it are dropped. With
      // advances of 10 and a width of 45, the last b of "aa bb" would end at 50: "aa" stays with
      // width 20, the first b moves from 30 to 0 and the new one lands at 10. Without a space,
      // only the new glyph moves.
      if (lastSpace >= 0) {
        next.glyphs.assign(line.glyphs.begin() + lastSpace + 1, line.glyphs.end());
        line.glyphs.resize(lastSpace);
        while (!line.glyphs.empty() && line.glyphs.back().space) line.glyphs.pop_back();
      }
      finish(line);
      double shift = next.glyphs.empty() ? 0 : next.glyphs.front().x;
      for (auto& ng : next.glyphs) ng.x -= shift;
      line = std::move(next);
      lastSpace = -1;
      g.x = line.glyphs.empty() ? 0 : line.glyphs.back().x + line.glyphs.back().advance;
    }
    if (space) lastSpace = static_cast<int>(line.glyphs.size());
    line.glyphs.push_back(g);
  }
  // Runs even when no glyphs are pending, so empty text has one line and text ending in a newline
  // gets an empty last one.
  finish(line);
  out.height = out.lineHeight * static_cast<double>(out.lines.size());
  return out;
}

TextLayout TextRasterizer::layoutLines(const std::vector<std::string>& lines, double fontSize) {
  std::string key;
  putBytes(key, fontSize);
  for (const std::string& line : lines) {
    // The length goes before the text so that "ab", "c" and "a", "bc" get different keys.
    putBytes(key, line.size());
    key += line;
  }
  if (auto it = layouts_.find(key); it != layouts_.end()) {
    it->second.used = true;
    return it->second.layout;
  }
  // Laying out empty text fills in the font metrics; its one empty line is then replaced.
  TextLayout out = layout("", fontSize);
  out.lines.clear();
  out.width = 0;
  for (const std::string& text : lines) {
    TextLayout one = layout(text, fontSize);
    out.lines.push_back(std::move(one.lines.front()));
    out.width = std::max(out.width, out.lines.back().width);
  }
  out.height = out.lineHeight * static_cast<double>(out.lines.size());
  if (layouts_.size() >= kMaxCachedRuns) layouts_.clear();
  layouts_.emplace(std::move(key), CachedLayout{out});
  return out;
}

// The key holds everything draw reads from the layout, plus colour and scale. Advances and the
// space flag are left out because draw ignores them; a new input to draw must be added here, or
// stale images would be returned.
std::shared_ptr<const TextImage> TextRasterizer::drawCached(const TextLayout& layout, const RgbaColor& colour,
                                                            double pixelsPerPoint) {
  std::string key;
  for (double v : {layout.fontSize, layout.lineHeight, layout.ascent, layout.width, layout.height, pixelsPerPoint}) {
    putBytes(key, v);
  }
  putBytes(key, colour);
  for (const GlyphLine& line : layout.lines) {
    putBytes(key, line.glyphs.size());
    for (const PlacedGlyph& g : line.glyphs) {
      putBytes(key, g.face);
      putBytes(key, g.index);
      putBytes(key, g.x);
    }
  }
  if (auto it = runs_.find(key); it != runs_.end()) {
    it->second.used = true;
    return it->second.image;
  }
  auto image = std::make_shared<const TextImage>(draw(layout, colour, pixelsPerPoint));
  if (runs_.size() >= kMaxCachedRuns) runs_.clear();
  runs_.emplace(std::move(key), CachedRun{image});
  return image;
}

void TextRasterizer::endFrame() {
  sweep(runs_);
  sweep(layouts_);
}

// The size is keyed in 64ths of a pixel, the same rounding that FreeType is given. A glyph that
// fails to load is cached as an empty bitmap, so it isn't tried again and draw skips it. The
// reference holds until cache_ is cleared, since map entries don't move.
const TextRasterizer::Bitmap& TextRasterizer::glyphBitmap(const PlacedGlyph& g, double pixelSize) {
  auto key = std::make_tuple(g.face, g.index, std::lround(pixelSize * 64));
  if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  Bitmap bm;
  if (g.face == GlyphFace::Text) {
    FT_Face f = fonts_->text;
    // At 72 dots per inch a point is a pixel, so the pixel size can be passed as the character
    // size.
    FT_Set_Char_Size(f, 0, static_cast<FT_F26Dot6>(std::lround(pixelSize * 64)), 72, 72);
    if (FT_Load_Glyph(f, g.index, FT_LOAD_TARGET_LIGHT) == 0 &&
        FT_Render_Glyph(f->glyph, FT_RENDER_MODE_LIGHT) == 0) {
      bm.pixels = coverageImage(f->glyph->bitmap);
      bm.left = f->glyph->bitmap_left;
      bm.top = f->glyph->bitmap_top;
    }
  } else if (g.face == GlyphFace::Emoji) {
    FT_Face f = fonts_->emoji;
    if (FT_Load_Glyph(f, g.index, FT_LOAD_COLOR) == 0 && f->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
      double s = pixelSize / fonts_->emojiPpem;
      RgbaImage full = colourImage(f->glyph->bitmap);
      int w = std::max(1, static_cast<int>(std::lround(full.width * s)));
      int h = std::max(1, static_cast<int>(std::lround(full.height * s)));
      bm.pixels = resampled(full, w, h);
      bm.left = static_cast<int>(std::lround(f->glyph->bitmap_left * s));
      bm.top = static_cast<int>(std::lround(f->glyph->bitmap_top * s));
      bm.colour = true;
    }
  } else {
    bm.pixels = placeholderBox(pixelSize, bm.left, bm.top);
  }
  return cache_.emplace(key, std::move(bm)).first->second;
}

TextImage TextRasterizer::draw(const TextLayout& layout, const RgbaColor& colour, double pixelsPerPoint) {
  // Clearing is done only here, before any pointer is taken: the blits below point into the cache,
  // which may outgrow the limit during one draw.
  if (cache_.size() > kMaxCachedGlyphs) cache_.clear();
  double pixelSize = layout.fontSize * pixelsPerPoint;
  struct Blit {
    const Bitmap* bm;
    int x, y;
  };
  std::vector<Blit> blits;
  // The bounds start as the layout box and grow for glyphs that overhang it. A glyph starting at
  // -2 makes minX -2 and originX 2.
  int minX = 0, minY = 0;
  int maxX = static_cast<int>(std::ceil(layout.width * pixelsPerPoint));
  int maxY = static_cast<int>(std::ceil(layout.height * pixelsPerPoint));
  for (std::size_t li = 0; li < layout.lines.size(); ++li) {
    int baseline = static_cast<int>(std::lround((layout.ascent + layout.lineHeight * li) * pixelsPerPoint));
    for (const PlacedGlyph& g : layout.lines[li].glyphs) {
      const Bitmap& bm = glyphBitmap(g, pixelSize);
      if (bm.pixels.empty()) continue;
      int x = static_cast<int>(std::lround(g.x * pixelsPerPoint)) + bm.left;
      int y = baseline - bm.top;
      blits.push_back({&bm, x, y});
      minX = std::min(minX, x);
      minY = std::min(minY, y);
      maxX = std::max(maxX, x + bm.pixels.width);
      maxY = std::max(maxY, y + bm.pixels.height);
    }
  }
  TextImage out;
  out.pixelsPerPoint = pixelsPerPoint;
  out.originX = -minX;
  out.originY = -minY;
  RenderTarget canvas(maxX - minX, maxY - minY);
  Color4 tint = Color4::from(colour);
  for (const Blit& b : blits) {
    for (int y = 0; y < b.bm->pixels.height; ++y) {
      for (int x = 0; x < b.bm->pixels.width; ++x) {
        Color4 c = Color4::from(b.bm->pixels.at(x, y));
        if (c.a <= 0) continue;
        // Plain glyphs take the text colour and keep their coverage as alpha. Coverage 0.5 with a
        // text alpha of 0.5 blends at 0.25.
        if (!b.bm->colour) c = {tint.r, tint.g, tint.b, c.a};
        c.a *= tint.a;
        canvas.blend(b.x - minX + x, b.y - minY + y, c);
      }
    }
  }
  out.image = canvas.toImage();
  return out;
}

}  // namespace oblar
