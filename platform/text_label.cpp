/*
 * Breaks text into lines and measures them, which gives a label its size and bounding box.
 * layoutText splits at line breaks and, when there is a wrap width, hands each paragraph to a
 * Wrapper, which fills lines word by word and appends them to the shared output. Widths are sums
 * of the metric's advances over decoded code points. No layout is cached: width and height each
 * lay the text out again, so they follow a changed setting at once.
 */
#include "platform/text_label.hpp"

#include <algorithm>
#include <string_view>

namespace oblar {

namespace {

bool inRange(char32_t c, char32_t lo, char32_t hi) { return c >= lo && c <= hi; }

double emOf(char32_t c) {
  // The zero-width ranges must be tested first: 0x1F3FB to 0x1F3FF also lies inside a range below
  // that would give 1.
  if (inRange(c, 0x0300, 0x036F) || inRange(c, 0x200B, 0x200F) || inRange(c, 0x20D0, 0x20FF) ||
      inRange(c, 0xFE00, 0xFE0F) || inRange(c, 0x1F3FB, 0x1F3FF) || inRange(c, 0xE0000, 0xE007F)) {
    return 0;
  }
  if (c < 0x80) {
    if (std::string_view(" !'(),.:;Iijl|`").find(char(c)) != std::string_view::npos) return 0.25;
    if (std::string_view("%@MWmw").find(char(c)) != std::string_view::npos) return 0.75;
    return 0.5;
  }
  if (inRange(c, 0x1100, 0x115F) || inRange(c, 0x2300, 0x27BF) || inRange(c, 0x2B00, 0x2BFF) ||
      inRange(c, 0x2E80, 0xA4CF) || inRange(c, 0xAC00, 0xD7A3) || inRange(c, 0xF900, 0xFAFF) ||
      inRange(c, 0xFE30, 0xFE4F) || inRange(c, 0xFF00, 0xFF60) || inRange(c, 0xFFE0, 0xFFE6) ||
      inRange(c, 0x1F000, 0x1FAFF) || c >= 0x20000) {
    return 1;
  }
  return 0.5;
}

// One code point of a UTF-8 text and the bytes it spans; an invalid byte stands alone.
struct Glyph {
  char32_t code;
  std::size_t begin, end;
};

std::vector<Glyph> decode(std::string_view s) {
  std::vector<Glyph> out;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the sequence length, and 0 marks a byte that cannot start one.
    // For 0xC3 0xA9, 0xC3 >> 5 is 6, so n is 2; the payload 3 is then shifted by 6 and joined with
    // 0x29, giving 0xE9.
    const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    bool valid = n > 0 && i + n <= s.size();
    char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    for (std::size_t k = 1; valid && k < n; ++k) {
      const auto cb = static_cast<unsigned char>(s[i + k]);
      valid = (cb >> 6) == 2;
      c = (c << 6) | (cb & 0x3F);
    }
    // Skipping a single byte lets decoding resume at the next lead byte, even inside the span the
    // bad one claimed.
    if (!valid) {
      out.push_back({0xFFFD, i, i + 1});
      ++i;
      continue;
    }
    out.push_back({c, i, i + n});
    i += n;
  }
  return out;
}

double widthOf(std::string_view s, double fontSize, const TextMetric& metric) {
  double w = 0;
  for (const auto& g : decode(s)) w += metric.advance(g.code, fontSize);
  return w;
}

// Lays out one paragraph (no line breaks inside) into `out`.
class Wrapper {
 public:
  Wrapper(double fontSize, double wrap, const TextMetric& metric, std::vector<TextLine>& out)
      : size_(fontSize), wrap_(wrap), metric_(metric), out_(out), space_(metric.advance(U' ', fontSize)) {}

  // Consecutive spaces yield empty words, so they survive within a line. An empty paragraph still
  // produces one empty line.
  void paragraph(std::string_view text) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = text.find(' ', start);
      word(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
    flush();
  }

 private:
  void word(std::string_view w) {
    const double ww = widthOf(w, size_, metric_);
    // The small tolerance keeps rounding in the summed widths from breaking a line that fits
    // exactly. With advances of 10 per letter, 5 per space and a wrap of 40, "ab cd" needs 45 and
    // breaks before "cd".
    if (started_ && line_.width + space_ + ww > wrap_ + 1e-9) flush();
    if (started_) {
      line_.text += ' ';
      line_.width += space_;
    }
    if (!started_ && ww > wrap_ + 1e-9) {
      splitLong(w);
      return;
    }
    line_.text += w;
    line_.width += ww;
    started_ = true;
  }

  // A word wider than the wrap width, on a line of its own: as many code points a line as fit.
  void splitLong(std::string_view w) {
    // The last piece stays open, so the next word can join it. A code point wider than the wrap
    // still gets placed, because an unstarted line is never flushed here.
    for (const auto& g : decode(w)) {
      const double gw = metric_.advance(g.code, size_);
      if (started_ && line_.width + gw > wrap_ + 1e-9) flush();
      line_.text += w.substr(g.begin, g.end - g.begin);
      line_.width += gw;
      started_ = true;
    }
  }

  void flush() {
    out_.push_back(std::move(line_));
    // Moving the line out leaves its width unchanged, so the next line needs a full reset.
    line_ = {};
    started_ = false;
  }

  double size_, wrap_;
  const TextMetric& metric_;
  std::vector<TextLine>& out_;
  double space_;
  TextLine line_;
  bool started_ = false;
};

}  // namespace

double FixedTextMetric::advance(char32_t codePoint, double fontSize) const { return emOf(codePoint) * fontSize; }

std::vector<TextLine> layoutText(std::string_view text, double fontSize, double wrapWidth, const TextMetric& metric) {
  std::vector<TextLine> lines;
  // Empty text has no lines, whereas a lone line break gives two empty ones.
  if (text.empty()) return lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    std::string_view para = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (wrapWidth > 0) {
      Wrapper(fontSize, wrapWidth, metric, lines).paragraph(para);
    } else {
      lines.push_back({std::string(para), widthOf(para, fontSize, metric)});
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

TextLabel::TextLabel(const TextSettings& settings, std::string text)
    : SceneObject("TextLabel"), metric_(settings.metric), text_(std::move(text)), fontSize_(settings.fontSizes.normal) {
  // Measuring dereferences the metric unchecked, so a null one from the settings is replaced here.
  if (!metric_) metric_ = std::make_shared<FixedTextMetric>();
}

std::shared_ptr<TextLabel> TextLabel::create(const TextSettings& settings, std::string text) {
  return std::shared_ptr<TextLabel>(new TextLabel(settings, std::move(text)));
}

std::shared_ptr<SceneObject> TextLabel::cloneSelf() const { return std::shared_ptr<TextLabel>(new TextLabel(*this)); }

std::vector<TextLine> TextLabel::lines() const { return layoutText(text_, fontSize_, maxWidth_, *metric_); }

double TextLabel::width() const {
  double w = 0;
  for (const auto& l : lines()) w = std::max(w, l.width);
  return w + 2 * padding_;
}

// An empty label is one line high, as a caret in it would be.
double TextLabel::height() const {
  // With the fixed metric, font size 20 and padding 4, two lines give 2 * 25 + 8 = 58.
  const double count = std::max<std::size_t>(1, lines().size());
  return count * metric_->lineHeight(fontSize_) + 2 * padding_;
}

std::optional<AxisBox> TextLabel::localBoundingBox() const {
  const double w = width(), h = height();
  // The anchor's fraction of the size lies at the origin: a 48 by 33 label anchored at (0.5, 0.5)
  // spans -24 to 24 and -16.5 to 16.5.
  const Vec3 min{-anchor_.x * w, -anchor_.y * h, 0};
  return AxisBox(min, min + Vec3(w, h, 0));
}

}  // namespace oblar
