/*
 * Pins down how a text label turns its string into lines and a size. A TextMetric supplies
 * character advances and a line height, both for a given font size; the label sums the advances,
 * wraps at the maximum width and adds padding on both sides. The wrapping test sets the padding to
 * 0 so that the expected widths are plain sums of advances.
 */
#include <gtest/gtest.h>

#include "platform/text_label.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar {
namespace {

TEST(TextMetric, FixedTableInEm) {
  FixedTextMetric m;
  struct Row {
    char32_t c;
    double em;
  };
  const Row rows[] = {{U'a', 0.5}, {U'H', 0.5}, {U'i', 0.25}, {U' ', 0.25}, {U'.', 0.25}, {U'W', 0.75},
                      {U'@', 0.75}, {U'é', 0.5}, {U'✅', 1}, {U'❌', 1}, {U'🙂', 1}, {U'汉', 1},
                      {0xFE0F, 0}, {0x200D, 0}, {0x0301, 0}};
  // The cast prints the failing code point as a number, since C++20 streams refuse a char32_t.
  for (const auto& row : rows) EXPECT_DOUBLE_EQ(m.advance(row.c, 20), row.em * 20) << uint32_t(row.c);
  EXPECT_DOUBLE_EQ(m.lineHeight(20), 25);
}

TEST(TextLabelMeasure, SizeWithPaddingAndUtf8) {
  testing::WorldFixture f;
  auto label = TextLabel::create(f.world.text(), "Hello");
  EXPECT_DOUBLE_EQ(label->fontSize(), 20);
  EXPECT_DOUBLE_EQ(label->width(), 40 + 8);   // H e l l o = 0.5 0.5 0.25 0.25 0.5 em
  EXPECT_DOUBLE_EQ(label->height(), 25 + 8);
  label->setPadding(0);
  label->setText("🗺️ Map");  // map, variation selector, space, M a p
  EXPECT_DOUBLE_EQ(label->width(), (1 + 0 + 0.25 + 0.75 + 0.5 + 0.5) * 20);
  // The literal is split because a hex escape takes in the hex digits after it, so the b would
  // become part of it. Three characters at 0.5 em give 3 x 10 = 30.
  label->setText(std::string("a\xff") + "b");  // an invalid byte counts as one character
  EXPECT_DOUBLE_EQ(label->width(), 30);
  label->setText("");
  EXPECT_DOUBLE_EQ(label->width(), 0);
  EXPECT_DOUBLE_EQ(label->height(), 25);  // still one line high
  label->setText("a\n");
  EXPECT_EQ(label->lines().size(), 2u);
}

TEST(TextLabelMeasure, WrapsAtSpacesAndBreaksLongWords) {
  testing::WorldFixture f;
  auto label = TextLabel::create(f.world.text(), "aaaa bbbb cccc");
  label->setPadding(0);
  auto texts = [&] {
    std::vector<std::string> out;
    for (const auto& l : label->lines()) out.push_back(l.text);
    return out;
  };
  EXPECT_DOUBLE_EQ(label->width(), 3 * 40 + 2 * 5);
  label->setMaxWidth(85);  // "aaaa bbbb" is exactly 85
  EXPECT_EQ(texts(), (std::vector<std::string>{"aaaa bbbb", "cccc"}));
  EXPECT_DOUBLE_EQ(label->width(), 85);
  EXPECT_DOUBLE_EQ(label->height(), 2 * 25);
  // One unit short of 40 + 5 + 40, so the second word moves down. The space at a break belongs to
  // neither line.
  label->setMaxWidth(84);
  EXPECT_EQ(texts(), (std::vector<std::string>{"aaaa", "bbbb", "cccc"}));
  EXPECT_DOUBLE_EQ(label->width(), 40);

  label->setText("aaaaaaaaaa b\nc");
  label->setMaxWidth(45);
  // A fifth letter would make 50, over 45, so the long word is cut after four. Its last two
  // letters still share a line with b: 20 + 5 + 10 = 35.
  EXPECT_EQ(texts(), (std::vector<std::string>{"aaaa", "aaaa", "aa b", "c"}));
  label->setText("🙂🙂🙂");  // no spaces: breaks between code points, keeping them whole
  label->setMaxWidth(45);
  EXPECT_EQ(texts(), (std::vector<std::string>{"🙂🙂", "🙂"}));
}

struct UnitMetric final : TextMetric {
  double advance(char32_t, double) const override { return 1; }
  double lineHeight(double) const override { return 2; }
};

TEST(TextLabelMeasure, InjectedMetricSizesAndAnchorBox) {
  testing::WorldFixture f;
  f.world.text().metric = std::make_shared<UnitMetric>();
  f.world.text().fontSizes.normal = 12;
  auto label = TextLabel::create(f.world.text(), "abc\nde");
  label->setPadding(1);
  EXPECT_DOUBLE_EQ(label->fontSize(), 12);
  // The widest line is 3, plus 1 on each side; the height is two lines of 2, plus 2.
  EXPECT_DOUBLE_EQ(label->width(), 5);
  EXPECT_DOUBLE_EQ(label->height(), 6);
  label->setAnchor({0, 1});  // top left at the origin
  EXPECT_EQ(*label->localBoundingBox(), AxisBox({0, -6, 0}, {5, 0, 0}));
  auto copy = std::dynamic_pointer_cast<TextLabel>(label->copy(false));
  ASSERT_TRUE(copy);
  EXPECT_DOUBLE_EQ(copy->width(), 5);
}

}  // namespace
}  // namespace oblar
