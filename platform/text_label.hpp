// Text labels, world-space or screen-space, measured by a deterministic text metric.
//
// The default metric (`FixedTextMetric`) gives every code point an advance that is a fixed
// fraction of the font size, so a label measures the same on every machine; a world can use
// another metric (`TextSettings::metric`).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene_object.hpp"

namespace oblar {

class TextMetric {
 public:
  virtual ~TextMetric() = default;
  // How far a code point moves the pen, in points, at the font size.
  virtual double advance(char32_t codePoint, double fontSize) const = 0;
  virtual double lineHeight(double fontSize) const = 0;
};

// Advances in em (font sizes): 0 for combining marks, joiners and variation selectors; 0.25
// for the narrow " !'(),.:;Iijl|" and the backtick; 0.75 for "%@MWmw"; 1 for wide scripts
// (CJK, Hangul, full-width forms) and emoji and symbols (U+2300-U+27BF, U+2B00-U+2BFF,
// U+1F000-U+1FAFF); 0.5 for everything else, invalid bytes included. A line is 1.25 em.
class FixedTextMetric final : public TextMetric {
 public:
  double advance(char32_t codePoint, double fontSize) const override;
  double lineHeight(double fontSize) const override { return fontSize * 1.25; }
};

// The platform's three font sizes, in points.
struct FontSizes {
  double normal = 20;
  double big = 28;
  double small = 14;
  bool operator==(const FontSizes&) const = default;
};

// What a world gives its labels: the current font sizes and the metric.
struct TextSettings {
  FontSizes fontSizes;
  std::shared_ptr<const TextMetric> metric = std::make_shared<FixedTextMetric>();
};

enum class TextKind { World, Screen };

// The lines a text breaks into: at "\n", and with a wrap width above 0 at the last space
// that keeps a line within it (the space is dropped); a word wider than the wrap width
// breaks between code points. Gives each line and its width.
struct TextLine {
  std::string text;
  double width = 0;
};
std::vector<TextLine> layoutText(std::string_view text, double fontSize, double wrapWidth, const TextMetric& metric);

class TextLabel : public SceneObject {
 public:
  // A label with the settings' default font size and metric.
  static std::shared_ptr<TextLabel> create(const TextSettings& settings, std::string text = {});
  std::string_view typeName() const override { return "TextLabel"; }

  const std::string& text() const { return text_; }
  void setText(std::string t) { text_ = std::move(t); }
  TextKind kind() const { return kind_; }
  void setKind(TextKind k) { kind_ = k; }
  const RgbaColor& color() const { return color_; }
  void setColor(const RgbaColor& c) { color_ = c; }
  const RgbaColor& backgroundColor() const { return background_; }
  void setBackgroundColor(const RgbaColor& c) { background_ = c; }
  // The point of the label at the object's origin, in fractions: (0, 0) bottom left,
  // (0, 1) top left; (0.5, 0.5) by default.
  const Vec2& anchor() const { return anchor_; }
  void setAnchor(const Vec2& a) { anchor_ = a; }
  // Space between the text and the edge of the background, in points; 4 by default.
  double padding() const { return padding_; }
  void setPadding(double p) { padding_ = p; }
  double fontSize() const { return fontSize_; }
  void setFontSize(double s) { fontSize_ = s; }
  // The wrap width of the text (without padding); 0 does not wrap.
  double maxWidth() const { return maxWidth_; }
  void setMaxWidth(double w) { maxWidth_ = w; }
  bool hasTail() const { return tail_; }
  void setTail(bool t) { tail_ = t; }
  // Farthest distance from the camera at which the label is drawn.
  double maxDistance() const { return maxDistance_; }
  void setMaxDistance(double d) { maxDistance_ = d; }

  // The measured size, padding included on both sides.
  double width() const;
  double height() const;
  std::vector<TextLine> lines() const;
  // The label's rectangle around its anchor, with no depth.
  std::optional<AxisBox> localBoundingBox() const override;

 protected:
  TextLabel(const TextSettings& settings, std::string text);
  TextLabel(const TextLabel&) = default;
  std::shared_ptr<SceneObject> cloneSelf() const override;

 private:
  std::shared_ptr<const TextMetric> metric_;
  std::string text_;
  TextKind kind_ = TextKind::World;
  RgbaColor color_ = RgbaColor::black();
  RgbaColor background_ = RgbaColor::white();
  Vec2 anchor_{0.5, 0.5};
  double padding_ = 4;
  double fontSize_;
  double maxWidth_ = 0;
  bool tail_ = false;
  double maxDistance_ = 350;
};

}  // namespace oblar
