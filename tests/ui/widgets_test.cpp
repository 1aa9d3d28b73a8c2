#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/world_fixture.hpp"
#include "ui/box_outline.hpp"
#include "ui/crosshair.hpp"
#include "ui/textbubble.hpp"

namespace oblar {
namespace {

// The pattern as rows of '1', '2' and ' ', from the cells read.
std::vector<std::string> render(const std::vector<crosshair::Cell>& cells) {
  std::vector<std::string> rows;
  for (const auto& c : cells) {
    if (static_cast<int>(rows.size()) <= c.row) rows.resize(c.row + 1);
    auto& row = rows[c.row];
    if (static_cast<int>(row.size()) <= c.column) row.resize(c.column + 1, ' ');
    row[c.column] = c.kind == crosshair::kWhite ? '1' : '2';
  }
  return rows;
}

TEST(CrosshairPattern, DefaultIsAnOutlinedPlus) {
  const std::vector<std::string> expected{
      "    2222",     "    2112", "    2112", "    2112", "222222222222", "21112  21112",
      "21112  21112", "222222222222", "    2112", "    2112", "    2112", "    2222",
  };
  EXPECT_EQ(render(crosshair::readPattern(crosshair::kDefaultPattern)), expected);
}

TEST(CrosshairPattern, OnlyOnesAndTwosMakeBlocks) {
  using crosshair::Cell;
  using crosshair::kDark;
  using crosshair::kWhite;
  EXPECT_EQ(crosshair::readPattern("12"), (std::vector<Cell>{{0, 0, kWhite}, {1, 0, kDark}}));
  EXPECT_EQ(crosshair::readPattern("x1\n a2"), (std::vector<Cell>{{1, 0, kWhite}, {2, 1, kDark}}));
  EXPECT_EQ(crosshair::readPattern("\u00e91"), (std::vector<Cell>{{1, 0, kWhite}}));
  EXPECT_TRUE(crosshair::readPattern("abc 0 3").empty());
  EXPECT_EQ(crosshair::cellColor(kWhite), RgbaColor(255, 255, 255, 255));
  EXPECT_EQ(crosshair::cellColor(kDark), RgbaColor(0, 0, 0, 102));
}

AxisBox extentOf(const std::array<box_outline::EdgePlacement, 12>& edges) {
  AxisBox box{edges[0].position, edges[0].position + edges[0].scale};
  for (const auto& e : edges) {
    const Vec3 far = e.position + e.scale;
    box.min = {std::min(box.min.x, e.position.x), std::min(box.min.y, e.position.y),
               std::min(box.min.z, e.position.z)};
    box.max = {std::max(box.max.x, far.x), std::max(box.max.y, far.y), std::max(box.max.z, far.z)};
  }
  return box;
}

TEST(BoxOutlineEdges, TwelveEdgesSpanTheBoxAndOneThickness) {
  const auto edges = box_outline::placeEdges({4, 2, 3}, 1);
  const box_outline::EdgePlacement expected[] = {
      {{0, 0, 0}, {4, 1, 1}}, {{0, 0, 3}, {4, 1, 1}}, {{0, 0, 0}, {1, 1, 3}}, {{4, 0, 0}, {1, 1, 3}},
      {{0, 2, 0}, {4, 1, 1}}, {{0, 2, 3}, {4, 1, 1}}, {{0, 2, 0}, {1, 1, 3}}, {{4, 2, 0}, {1, 1, 3}},
      {{0, 0, 0}, {1, 2, 1}}, {{0, 0, 3}, {1, 2, 1}}, {{4, 0, 0}, {1, 2, 1}}, {{4, 0, 3}, {1, 3, 1}},
  };
  for (std::size_t k = 0; k < 12; ++k) {
    SCOPED_TRACE(k + 1);
    EXPECT_EQ(edges[k], expected[k]);
  }
  EXPECT_EQ(extentOf(edges), AxisBox({0, 0, 0}, {5, 3, 4}));
  EXPECT_EQ(extentOf(box_outline::placeEdges({10, 20, 30}, 0.5)), AxisBox({0, 0, 0}, {10.5, 20.5, 30.5}));
}

TEST(BoxOutlineEdges, EveryCornerIsClosed) {
  const Vec3 size{4, 2, 3};
  const auto edges = box_outline::placeEdges(size, 1);
  auto covered = [&](const Vec3& p) {
    return std::any_of(edges.begin(), edges.end(), [&](const auto& e) {
      return AxisBox(e.position, e.position + e.scale).contains(p);
    });
  };
  for (double x : {0.5, 4.5}) {
    for (double y : {0.5, 2.5}) {
      for (double z : {0.5, 3.5}) EXPECT_TRUE(covered({x, y, z})) << x << "," << y << "," << z;
    }
  }
}

struct BubbleTimeoutTest : ::testing::Test {
  testing::WorldFixture fx;
  textbubble::Timeout timeout;
  int expired = 0;
  void restart(std::optional<double> duration) {
    timeout.restart(fx.world.timers(), duration, [this] { ++expired; });
  }
};

TEST_F(BubbleTimeoutTest, FiresOnceAfterTheDurationAndIsForgotten) {
  restart(2);
  fx.world.step(1.9);
  EXPECT_EQ(expired, 0);
  EXPECT_TRUE(timeout.pending());
  fx.world.step(0.2);
  EXPECT_EQ(expired, 1);
  EXPECT_FALSE(timeout.pending());
  fx.world.step(5);
  EXPECT_EQ(expired, 1);
}

TEST_F(BubbleTimeoutTest, ANewSetReplacesThePendingTimeout) {
  restart(2);
  fx.world.step(1);
  restart(std::nullopt);
  fx.world.step(5);
  EXPECT_EQ(expired, 0);

  restart(2);
  fx.world.step(1);
  restart(3);
  fx.world.step(2.5);
  EXPECT_EQ(expired, 0);
  fx.world.step(1);
  EXPECT_EQ(expired, 1);
}

TEST_F(BubbleTimeoutTest, NoPositiveDurationStartsNothing) {
  for (double d : {0.0, -1.0}) restart(d);
  EXPECT_FALSE(timeout.pending());
  EXPECT_EQ(fx.world.timers().pending(), 0u);
}

TEST_F(BubbleTimeoutTest, CancelAndDestructionStopTheTimer) {
  restart(1);
  timeout.cancel();
  {
    textbubble::Timeout other;
    other.restart(fx.world.timers(), 1, [this] { ++expired; });
  }
  fx.world.step(2);
  EXPECT_EQ(expired, 0);
}

}  // namespace
}  // namespace oblar
