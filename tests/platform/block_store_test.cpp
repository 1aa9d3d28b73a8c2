#include "platform/block_store.hpp"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace oblar {
namespace {

using Cell = std::tuple<int, int, int>;

// The store against a plain ordered map of the same edits.
struct Model {
  BlockStore store;
  std::map<Cell, std::uint16_t> cells;

  void set(int x, int y, int z, std::uint16_t v) {
    auto it = cells.find({x, y, z});
    EXPECT_EQ(store.set(x, y, z, v), it == cells.end() ? 0 : it->second) << x << " " << y << " " << z;
    if (v) {
      cells[{x, y, z}] = v;
    } else {
      cells.erase({x, y, z});
    }
  }

  void expectSame() const {
    ASSERT_EQ(store.size(), cells.size());
    std::map<Cell, std::uint16_t> walked;
    store.forEach([&](int x, int y, int z, std::uint16_t v) { walked[{x, y, z}] = v; });
    EXPECT_EQ(walked, cells);
    using Entries = std::vector<std::pair<Cell, std::uint16_t>>;
    Entries ordered;
    store.forEachOrdered([&](int x, int y, int z, std::uint16_t v) { ordered.push_back({{x, y, z}, v}); });
    EXPECT_EQ(ordered, Entries(cells.begin(), cells.end()));
    for (const auto& [c, v] : cells) {
      EXPECT_EQ(store.at(std::get<0>(c), std::get<1>(c), std::get<2>(c)), v);
    }
    if (cells.empty()) {
      EXPECT_FALSE(store.bounds());
      return;
    }
    std::array<int, 3> lo{1 << 30, 1 << 30, 1 << 30}, hi{-(1 << 30), -(1 << 30), -(1 << 30)};
    for (const auto& [c, v] : cells) {
      const std::array<int, 3> p{std::get<0>(c), std::get<1>(c), std::get<2>(c)};
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], p[a]);
        hi[a] = std::max(hi[a], p[a] + 1);
      }
    }
    ASSERT_TRUE(store.bounds());
    EXPECT_EQ(store.bounds()->first, lo);
    EXPECT_EQ(store.bounds()->second, hi);
  }
};

TEST(BlockStore, EditsReadBackAcrossBricksAndSigns) {
  Model m;
  // Brick edges on both sides of zero, growing the directory downwards and upwards.
  const Cell cells[] = {{0, 0, 0}, {7, 7, 7}, {8, 0, 0}, {-1, 0, 0}, {-8, -9, 3}, {0, 40, -17}, {100, -100, 5}, {7, 8, 9}};
  std::uint16_t v = 1;
  for (const auto& [x, y, z] : cells) m.set(x, y, z, v++);
  m.expectSame();
  EXPECT_EQ(m.store.at(1, 0, 0), 0);
  EXPECT_EQ(m.store.at(5000, 0, 0), 0);  // beyond every brick
  m.set(8, 0, 0, 9);                      // replaced
  m.set(-1, 0, 0, 0);                     // emptied
  m.set(-1, 0, 0, 0);                     // empty already
  m.set(300, 300, 300, 0);                // never made
  m.expectSame();
  m.store.renumberFrom(5, 10);
  for (auto& [c, value] : m.cells) value = value >= 5 ? value + 10 : value;
  m.expectSame();
  for (const auto& [x, y, z] : cells) m.set(x, y, z, 0);
  m.expectSame();
}

TEST(BlockStore, BlocksFarApartLeaveTheDirectory) {
  Model m;
  constexpr int kFar = (1 << 20) - 1;
  const Cell cells[] = {{0, 0, 0}, {-kFar - 1, 0, 0}, {kFar, kFar, kFar}, {-(1 << 20), -(1 << 20), -(1 << 20)}, {3, 4, 5}};
  std::uint16_t v = 1;
  for (const auto& [x, y, z] : cells) m.set(x, y, z, v++);
  m.expectSame();
  BlockStore copy = m.store;
  m.set(3, 4, 5, 0);
  EXPECT_EQ(copy.at(3, 4, 5), 5);  // copies keep their own cells
  m.expectSame();
}

TEST(BlockStore, FillAddsIntoEmptyCellsAndCounts) {
  Model m;
  m.set(1, 0, 0, 7);
  // 10 x 2 x 1 cells from (-3, 0, 0): a run over a brick edge.
  std::vector<std::uint8_t> grid(20, 0);
  grid[0] = 1;   // (-3, 0, 0)
  grid[4] = 2;   // (1, 0, 0): taken, stays 7
  grid[9] = 3;   // (6, 0, 0)
  grid[13] = 2;  // (0, 1, 0)
  std::array<int, 256> counts{};
  m.store.fill({-3, 0, 0}, {10, 2, 1}, grid.data(), counts);
  m.cells[{-3, 0, 0}] = 1;
  m.cells[{6, 0, 0}] = 3;
  m.cells[{0, 1, 0}] = 2;
  m.expectSame();
  EXPECT_EQ(counts[1], 1);
  EXPECT_EQ(counts[2], 1);
  EXPECT_EQ(counts[3], 1);
}

// A grid over whole and cut bricks, with rows of one index, empty rows, an empty brick and a
// brick that already holds blocks: the store holds what the model does, counts included.
TEST(BlockStore, FillOverWholeAndCutBricks) {
  Model m;
  m.set(5, 4, -3, 9);
  m.set(6, 4, -3, 9);
  const std::array<int, 3> origin{-4, 3, -8}, size{20, 17, 9};
  std::vector<std::uint8_t> grid(static_cast<std::size_t>(size[0]) * size[1] * size[2]);
  std::array<int, 256> want{};
  for (int z = 0, i = 0; z < size[2]; ++z) {
    for (int y = 0; y < size[1]; ++y) {
      for (int x = 0; x < size[0]; ++x, ++i) {
        const int wx = origin[0] + x, wy = origin[1] + y, wz = origin[2] + z;
        // Nothing from x = 8 on; rows of index 4, rows of five indices and empty rows.
        const auto v = std::uint8_t(wx >= 8 ? 0 : wy % 3 == 0 ? 4 : wy % 3 == 1 ? 1 + (x + z) % 5 : 0);
        grid[static_cast<std::size_t>(i)] = v;
        if (v == 0 || m.cells.count({wx, wy, wz})) continue;
        m.cells[{wx, wy, wz}] = v;
        ++want[v];
      }
    }
  }
  std::array<int, 256> counts{};
  m.store.fill(origin, size, grid.data(), counts);
  m.expectSame();
  EXPECT_EQ(counts, want);
}

// A large grid of scattered indices: every cell and every count as in the grid.
TEST(BlockStore, LargeFillHoldsAndCountsEveryCell) {
  const std::array<int, 3> origin{-5, 0, 3}, size{70, 64, 33};
  std::vector<std::uint8_t> grid(static_cast<std::size_t>(size[0]) * size[1] * size[2]);
  std::array<int, 256> want{};
  std::size_t blocks = 0;
  for (std::size_t i = 0; i < grid.size(); ++i) {
    const auto v = std::uint8_t(i % 7 == 0 ? 0 : (i * 2654435761u >> 13) % 251);
    grid[i] = v;
    ++want[v];
    blocks += v != 0;
  }
  want[0] = 0;
  BlockStore store;
  std::array<int, 256> counts{};
  store.fill(origin, size, grid.data(), counts);
  EXPECT_EQ(counts, want);
  EXPECT_EQ(store.size(), blocks);
  std::size_t mismatches = 0;
  for (int z = 0, i = 0; z < size[2]; ++z) {
    for (int y = 0; y < size[1]; ++y) {
      for (int x = 0; x < size[0]; ++x, ++i) {
        mismatches += store.at(origin[0] + x, origin[1] + y, origin[2] + z) != grid[static_cast<std::size_t>(i)];
      }
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

}  // namespace
}  // namespace oblar
