// A text metric that measures with the renderer's fonts, so that labels measure what they show.
#pragma once

#include <memory>

#include "platform/render_text.hpp"
#include "platform/text_label.hpp"

namespace oblar {

class FontTextMetric final : public TextMetric {
 public:
  explicit FontTextMetric(std::shared_ptr<TextRasterizer> text) : text_(std::move(text)) {}
  double advance(char32_t codePoint, double fontSize) const override {
    return text_->emAdvance(codePoint) * fontSize;
  }
  double lineHeight(double fontSize) const override { return text_->emLineHeight() * fontSize; }

 private:
  std::shared_ptr<TextRasterizer> text_;
};

}  // namespace oblar
