// Where a voxel shape keeps its blocks: palette indices (0 for an empty cell) in bricks of
// 8 x 8 x 8 cells, found through a flat directory over the bricks' box.
//
// Reading a cell is a directory look-up and an index; adding a block into a new brick may grow
// the directory (doubling, so the cost spreads over the bricks made). A directory that would
// pass kMaxDirectory entries (blocks far apart) gives way to a hash map of the bricks. Copies,
// loads and walks run over the bricks' arrays.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace oblar {

class BlockStore {
 public:
  static constexpr int kBrickBits = 3;
  static constexpr int kBrickSide = 1 << kBrickBits;
  static constexpr int kBrickCells = kBrickSide * kBrickSide * kBrickSide;
  static constexpr std::size_t kMaxDirectory = std::size_t{1} << 18;

  struct Brick {
    struct Unset {};
    Brick() : cells{} {}
    // Cells left as they are, for a brick whose every cell is written next.
    explicit Brick(Unset) {}
    std::array<int, 3> origin{};  // block coordinates of its first cell, multiples of 8
    int count = 0;                // cells in use
    std::array<std::uint16_t, kBrickCells> cells;
  };

  // The cell of (x, y, z) within its brick: x fastest, z slowest, as in the voxel file.
  static int cellIndex(int x, int y, int z) {
    constexpr int m = kBrickSide - 1;
    return ((z & m) << (2 * kBrickBits)) | ((y & m) << kBrickBits) | (x & m);
  }
  // The offsets of cell i within its brick.
  static std::array<int, 3> cellOffsets(int i) {
    constexpr int m = kBrickSide - 1;
    return {i & m, (i >> kBrickBits) & m, i >> (2 * kBrickBits)};
  }
  static int brickOf(int v) { return v >> kBrickBits; }

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  // The brick holding brick coordinates (bx, by, bz), null when there is none.
  const Brick* brick(int bx, int by, int bz) const {
    int i = brickIndex(bx, by, bz);
    return i < 0 ? nullptr : &bricks_[static_cast<std::size_t>(i)];
  }
  std::uint16_t at(int x, int y, int z) const {
    const Brick* b = brick(brickOf(x), brickOf(y), brickOf(z));
    return b ? b->cells[static_cast<std::size_t>(cellIndex(x, y, z))] : 0;
  }

  // Sets a cell, giving what it held; 0 empties it.
  std::uint16_t set(int x, int y, int z, std::uint16_t index);
  // Fills empty cells from a grid of `size` cells starting at `origin`, X fastest, then Y, then
  // Z (0 leaves a cell as it was), counting into counts[index] the blocks added of each index.
  void fill(const std::array<int, 3>& origin, const std::array<int, 3>& size, const std::uint8_t* grid,
            std::array<int, 256>& counts);
  // Adds `delta` to every index >= first.
  void renumberFrom(int first, int delta);
  // Lowest and one past the highest block coordinates in use; absent when empty.
  std::optional<std::pair<std::array<int, 3>, std::array<int, 3>>> bounds() const;

  const std::vector<Brick>& bricks() const { return bricks_; }

  // f(x, y, z, index) for every block, brick by brick.
  template <class F>
  void forEach(F&& f) const {
    for (const Brick& b : bricks_) {
      if (b.count == 0) continue;
      for (int i = 0; i < kBrickCells; ++i) {
        if (std::uint16_t v = b.cells[static_cast<std::size_t>(i)]) {
          const auto o = cellOffsets(i);
          f(b.origin[0] + o[0], b.origin[1] + o[1], b.origin[2] + o[2], v);
        }
      }
    }
  }
  // The same, ordered by x, then y, then z.
  template <class F>
  void forEachOrdered(F&& f) const {
    std::vector<const Brick*> order = sortedBricks();
    constexpr int s = kBrickSide;
    for (std::size_t gx = 0; gx < order.size();) {
      std::size_t ex = gx;
      while (ex < order.size() && order[ex]->origin[0] == order[gx]->origin[0]) ++ex;
      for (int lx = 0; lx < s; ++lx) {
        for (std::size_t gy = gx; gy < ex;) {
          std::size_t ey = gy;
          while (ey < ex && order[ey]->origin[1] == order[gy]->origin[1]) ++ey;
          for (int ly = 0; ly < s; ++ly) {
            for (std::size_t k = gy; k < ey; ++k) {
              const Brick& b = *order[k];
              const std::uint16_t* column = &b.cells[static_cast<std::size_t>((ly << kBrickBits) | lx)];
              for (int lz = 0; lz < s; ++lz) {
                const std::uint16_t v = column[lz << (2 * kBrickBits)];
                if (v) f(b.origin[0] + lx, b.origin[1] + ly, b.origin[2] + lz, v);
              }
            }
          }
          gy = ey;
        }
      }
      gx = ex;
    }
  }

 private:
  int brickIndex(int bx, int by, int bz) const {
    if (!hashed_) {
      unsigned dx = static_cast<unsigned>(bx - dirLo_[0]), dy = static_cast<unsigned>(by - dirLo_[1]),
               dz = static_cast<unsigned>(bz - dirLo_[2]);
      if (dx >= dirSize_[0] || dy >= dirSize_[1] || dz >= dirSize_[2]) return -1;
      return dir_[(static_cast<std::size_t>(dz) * dirSize_[1] + dy) * dirSize_[0] + dx];
    }
    auto it = hash_.find(hashKey(bx, by, bz));
    return it == hash_.end() ? -1 : it->second;
  }
  static std::uint64_t hashKey(int bx, int by, int bz) {
    auto part = [](int v) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(v) & 0x1FFFFF); };
    return part(bx) << 42 | part(by) << 21 | part(bz);
  }
  Brick& brickFor(int bx, int by, int bz);
  Brick& addBrick(int bx, int by, int bz, bool unset);
  void place(int bx, int by, int bz, int index);
  // Makes the directory cover bricks from..to (exclusive), or gives way to the hash map.
  void growDirectory(const std::array<int, 3>& from, const std::array<int, 3>& to);
  std::vector<const Brick*> sortedBricks() const;

  std::vector<Brick> bricks_;
  std::size_t count_ = 0;
  // The directory: brick indices (-1 for none) over dirSize_ bricks from dirLo_, X fastest.
  std::vector<int> dir_;
  std::array<int, 3> dirLo_{0, 0, 0};
  std::array<unsigned, 3> dirSize_{0, 0, 0};
  bool hashed_ = false;
  std::unordered_map<std::uint64_t, int> hash_;
};

}  // namespace oblar
