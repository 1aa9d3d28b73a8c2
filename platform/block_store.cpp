/*
 * Stores blocks in bricks appended to one vector and found by their index in it, through the
 * directory or, once that would be too large, the hash map. Bricks are not removed when they
 * empty, so those indices stay valid. The total and each brick's own count have to change together
 * with the cells, because the walks and the bounds skip a brick whose count is 0.
 */
#include "platform/block_store.hpp"

#include <algorithm>
#include <cstring>

namespace oblar {

std::uint16_t BlockStore::set(int x, int y, int z, std::uint16_t index) {
  const int bx = brickOf(x), by = brickOf(y), bz = brickOf(z);
  // Emptying a cell where no brick exists must not make one.
  if (index == 0 && brickIndex(bx, by, bz) < 0) return 0;
  Brick& b = brickFor(bx, by, bz);
  std::uint16_t& cell = b.cells[static_cast<std::size_t>(cellIndex(x, y, z))];
  const std::uint16_t before = cell;
  // Counts move only when a cell goes between empty and used: 0 to 5 adds one, 5 to 0 takes one
  // away, 3 to 5 changes neither.
  if ((before == 0) != (index == 0)) {
    const int d = index == 0 ? -1 : 1;
    b.count += d;
    count_ = static_cast<std::size_t>(static_cast<long long>(count_) + d);
  }
  cell = index;
  return before;
}

namespace {

// A full run of 8 is tested as one word; memcpy is used because the grid pointer need not be
// aligned for a 64-bit read.
bool anyCell(const std::uint8_t* cells, int n) {
  if (n == 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, cells, 8);
    return word != 0;
  }
  for (int k = 0; k < n; ++k) {
    if (cells[k]) return true;
  }
  return false;
}

}  // namespace

namespace {

// Indices counted into four tables in turn, so that counts do not wait on each other.
using Tally = std::array<std::array<std::uint32_t, 256>, 4>;

// A run of a brick made here: copied and counted without looking at what the brick held. A
// full run is read as one word, widened in one go and counted from the word; a run of one
// index (an empty one included) is counted at once.
void copyFresh(const std::uint8_t* cells, int run, std::uint16_t* out, Tally& tally) {
  if (run == BlockStore::kBrickSide) {
    std::uint64_t word = 0;
    std::memcpy(&word, cells, sizeof word);
    const auto first = static_cast<std::uint8_t>(word);
    // The product repeats the first byte eight times, 2 giving 0x0202020202020202, so equality
    // means that all eight cells hold the same index.
    if (word == first * 0x0101010101010101ull) {
      std::fill(out, out + BlockStore::kBrickSide, first);
      tally[0][first] += BlockStore::kBrickSide;
      return;
    }
    for (int k = 0; k < BlockStore::kBrickSide; ++k) out[k] = cells[k];
    // Byte order in the word does not matter here, as the bytes are only counted.
    for (int k = 0; k < BlockStore::kBrickSide; ++k) ++tally[k & 3][static_cast<std::uint8_t>(word >> (8 * k))];
    return;
  }
  for (int k = 0; k < run; ++k) out[k] = cells[k];
  for (int k = 0; k < run; ++k) ++tally[k & 3][cells[k]];
}

// A run into a brick that held cells already: only empty cells take the grid's block.
int mergeRun(const std::uint8_t* cells, int run, std::uint16_t* out, Tally& tally) {
  // Zeros are skipped before the tally, so merging leaves the result of zeros() unchanged. The
  // number added is returned because the brick's count needs it.
  int added = 0;
  for (int k = 0; k < run; ++k) {
    const std::uint8_t v = cells[k];
    if (v == 0 || out[k] != 0) continue;
    out[k] = v;
    ++tally[0][v];
    ++added;
  }
  return added;
}

// Empty cells tallied so far by copyFresh; fill takes the difference around a brick to learn how
// many of its cells were empty.
std::uint32_t zeros(const Tally& tally) { return tally[0][0] + tally[1][0] + tally[2][0] + tally[3][0]; }

}  // namespace

void BlockStore::fill(const std::array<int, 3>& origin, const std::array<int, 3>& size, const std::uint8_t* grid,
                      std::array<int, 256>& counts) {
  if (size[0] <= 0 || size[1] <= 0 || size[2] <= 0) return;
  // Brick by brick: first which hold a block, then each made once and its rows copied.
  std::array<int, 3> lo{}, n{};
  for (int a = 0; a < 3; ++a) {
    lo[a] = brickOf(origin[a]);
    // The shift in brickOf rounds down, also below zero. With origin -3 and size 12 the cells run
    // from -3 to 8, so lo is -1, the last brick is 1 and n is 3.
    n[a] = brickOf(origin[a] + size[a] - 1) - lo[a] + 1;
  }
  const std::size_t row = static_cast<std::size_t>(size[0]);
  const std::size_t plane = row * static_cast<std::size_t>(size[1]);
  // The grid offsets [first, last) the brick b (counted from lo) covers along an axis.
  auto span = [&](int a, int b) {
    // For origin -3 and size 12, brick 0 starts at offset -8 + 3 = -5 and covers [0, 3), brick 1
    // covers [3, 11) and brick 2 covers [11, 12).
    const int first = (lo[a] + b) * kBrickSide - origin[a];
    return std::array<int, 2>{std::max(0, first), std::min(size[a], first + kBrickSide)};
  };
  // f(grid row, run, z, y) for each row of the brick within the grid; stops when f is true.
  auto rows = [&](int bx, int by, int bz, auto&& f) {
    const auto xs = span(0, bx), ys = span(1, by), zs = span(2, bz);
    for (int z = zs[0]; z < zs[1]; ++z) {
      for (int y = ys[0]; y < ys[1]; ++y) {
        if (f(grid + z * plane + y * row + xs[0], xs[1] - xs[0], xs[0], y, z)) return;
      }
    }
  };
  const std::size_t slotCount = static_cast<std::size_t>(n[0]) * n[1] * n[2];
  std::vector<std::uint8_t> used(slotCount, 0);
  std::size_t usedCount = 0;
  for (int bz = 0, i = 0; bz < n[2]; ++bz) {
    for (int by = 0; by < n[1]; ++by) {
      for (int bx = 0; bx < n[0]; ++bx, ++i) {
        rows(bx, by, bz, [&](const std::uint8_t* cells, int run, int, int, int) {
          // The assignment is also the result, so the scan of a brick stops at its first row with
          // a block.
          return used[static_cast<std::size_t>(i)] = anyCell(cells, run);
        });
        usedCount += used[static_cast<std::size_t>(i)];
      }
    }
  }
  // Growing once to the whole box spares a growth for each new brick. The reserve may be too
  // large, since it also counts bricks that exist already, but it keeps the vector from moving
  // while bricks are added.
  growDirectory(lo, {lo[0] + n[0], lo[1] + n[1], lo[2] + n[2]});
  bricks_.reserve(bricks_.size() + usedCount);
  Tally tally{};
  for (int bz = 0, i = 0; bz < n[2]; ++bz) {
    for (int by = 0; by < n[1]; ++by) {
      for (int bx = 0; bx < n[0]; ++bx, ++i) {
        if (!used[static_cast<std::size_t>(i)]) continue;
        const int index = brickIndex(lo[0] + bx, lo[1] + by, lo[2] + bz);
        const auto xs = span(0, bx), ys = span(1, by), zs = span(2, bz);
        const int cells = (xs[1] - xs[0]) * (ys[1] - ys[0]) * (zs[1] - zs[0]);
        const bool fresh = index < 0;
        // Cells may be left unset only when the grid covers all 512 of them; at the edge of the
        // grid the rest of the brick must start as 0.
        Brick& b = fresh ? addBrick(lo[0] + bx, lo[1] + by, lo[2] + bz, cells == kBrickCells)
                         : bricks_[static_cast<std::size_t>(index)];
        const std::uint32_t zerosBefore = zeros(tally);
        int added = 0;
        rows(bx, by, bz, [&](const std::uint8_t* from, int run, int x, int y, int z) {
          std::uint16_t* out = &b.cells[static_cast<std::size_t>(cellIndex(origin[0] + x, origin[1] + y, origin[2] + z))];
          if (fresh) {
            copyFresh(from, run, out, tally);
          } else {
            added += mergeRun(from, run, out, tally);
          }
          return false;
        });
        // A new brick gets its count by subtraction: 512 cells copied with 500 zeros among them
        // add 12 blocks.
        if (fresh) added = cells - static_cast<int>(zeros(tally) - zerosBefore);
        b.count += added;
        count_ += static_cast<std::size_t>(added);
      }
    }
  }
  // Starts at 1 because index 0 is an empty cell. The sums are added to what the caller's counts
  // already hold.
  for (int v = 1; v < 256; ++v) counts[v] += static_cast<int>(tally[0][v] + tally[1][v] + tally[2][v] + tally[3][v]);
}

// Needs first above 0, and no index may land on 0, because the block counts are not touched here.
// With first 3 and delta -1, index 2 stays and 3 becomes 2.
void BlockStore::renumberFrom(int first, int delta) {
  for (Brick& b : bricks_) {
    if (b.count == 0) continue;
    for (std::uint16_t& v : b.cells) {
      if (v >= first) v = static_cast<std::uint16_t>(v + delta);
    }
  }
}

std::optional<std::pair<std::array<int, 3>, std::array<int, 3>>> BlockStore::bounds() const {
  if (count_ == 0) return std::nullopt;
  std::array<int, 3> lo{}, hi{};
  bool any = false;
  for (const Brick& b : bricks_) {
    if (b.count == 0) continue;
    // Whole bricks first: only a brick reaching past the bounds so far is looked into.
    bool inside = any;
    // The upper bound is exclusive, so a brick lies inside when its origin plus 8 does not pass
    // it.
    for (int a = 0; a < 3 && inside; ++a) inside = b.origin[a] >= lo[a] && b.origin[a] + kBrickSide <= hi[a];
    if (inside) continue;
    for (int i = 0; i < kBrickCells; ++i) {
      if (!b.cells[static_cast<std::size_t>(i)]) continue;
      const std::array<int, 3> o = cellOffsets(i);
      const std::array<int, 3> c{b.origin[0] + o[0], b.origin[1] + o[1], b.origin[2] + o[2]};
      for (int a = 0; a < 3; ++a) {
        // The first block found sets both bounds; the zeros they start with must not count as a
        // block.
        lo[a] = any ? std::min(lo[a], c[a]) : c[a];
        hi[a] = any ? std::max(hi[a], c[a] + 1) : c[a] + 1;
      }
      any = true;
    }
  }
  return std::make_pair(lo, hi);
}

BlockStore::Brick& BlockStore::brickFor(int bx, int by, int bz) {
  int i = brickIndex(bx, by, bz);
  if (i >= 0) return bricks_[static_cast<std::size_t>(i)];
  return addBrick(bx, by, bz, false);
}

// The reference holds until the next brick is appended, which may move the vector. With unset true
// the caller must write every cell.
BlockStore::Brick& BlockStore::addBrick(int bx, int by, int bz, bool unset) {
  Brick& b = unset ? bricks_.emplace_back(Brick::Unset{}) : bricks_.emplace_back();
  // Set before place(), which may switch to the hash map and rebuild it from the origins of all
  // bricks, this one included.
  b.origin = {bx * kBrickSide, by * kBrickSide, bz * kBrickSide};
  place(bx, by, bz, static_cast<int>(bricks_.size() - 1));
  return b;
}

void BlockStore::place(int bx, int by, int bz, int index) {
  // Must come before the test of hashed_, since this growth may be what turns it on.
  growDirectory({bx, by, bz}, {bx + 1, by + 1, bz + 1});
  if (hashed_) {
    hash_[hashKey(bx, by, bz)] = index;
    return;
  }
  const std::size_t dx = static_cast<unsigned>(bx - dirLo_[0]), dy = static_cast<unsigned>(by - dirLo_[1]),
                    dz = static_cast<unsigned>(bz - dirLo_[2]);
  dir_[(dz * dirSize_[1] + dy) * dirSize_[0] + dx] = index;
}

void BlockStore::growDirectory(const std::array<int, 3>& from, const std::array<int, 3>& to) {
  if (hashed_) return;
  std::array<int, 3> lo = dirLo_;
  std::array<unsigned, 3> size = dirSize_;
  bool grows = false;
  for (int a = 0; a < 3; ++a) {
    // The first growth takes exactly the box asked for, without doubling.
    if (dirSize_[a] == 0) {
      lo[a] = from[a];
      size[a] = static_cast<unsigned>(to[a] - from[a]);
      grows = true;
      continue;
    }
    const long long oldLo = dirLo_[a], oldHi = oldLo + dirSize_[a];
    if (from[a] >= oldLo && to[a] <= oldHi) continue;
    grows = true;
    // Doubling on the side that grows, so growth spreads over the bricks made.
    const long long newLo = std::min<long long>(from[a], oldLo), newHi = std::max<long long>(to[a], oldHi);
    // Bricks 0 to 3 growing to take in brick 4 become 0 to 7; growing to take in brick -1, they
    // become -4 to 3, as the spare room goes to the side that grew.
    const long long extent = std::min<long long>(std::max<long long>(newHi - newLo, 2LL * dirSize_[a]), 1LL << 30);
    size[a] = static_cast<unsigned>(extent);
    lo[a] = from[a] < oldLo ? static_cast<int>(newHi - extent) : static_cast<int>(newLo);
  }
  if (!grows) return;
  // Computed as a double because three extents of up to 2^30 would overflow a 64-bit integer.
  const double volume = double(size[0]) * size[1] * size[2];
  if (volume > double(kMaxDirectory)) {
    // Nothing switches back to the directory, so from here on lookups and new bricks use the hash
    // map.
    hashed_ = true;
    dir_.clear();
    dir_.shrink_to_fit();
    dirSize_ = {0, 0, 0};
    for (std::size_t k = 0; k < bricks_.size(); ++k) {
      const Brick& b = bricks_[k];
      hash_[hashKey(brickOf(b.origin[0]), brickOf(b.origin[1]), brickOf(b.origin[2]))] = static_cast<int>(k);
    }
    return;
  }
  std::vector<int> dir(static_cast<std::size_t>(volume), -1);
  for (unsigned z = 0; z < dirSize_[2]; ++z) {
    for (unsigned y = 0; y < dirSize_[1]; ++y) {
      for (unsigned x = 0; x < dirSize_[0]; ++x) {
        // The new low corner is not above the old one, so the shift is not negative and old
        // entries keep their brick coordinates.
        const std::size_t nx = x + static_cast<unsigned>(dirLo_[0] - lo[0]);
        const std::size_t ny = y + static_cast<unsigned>(dirLo_[1] - lo[1]);
        const std::size_t nz = z + static_cast<unsigned>(dirLo_[2] - lo[2]);
        dir[(nz * size[1] + ny) * size[0] + nx] = dir_[(std::size_t(z) * dirSize_[1] + y) * dirSize_[0] + x];
      }
    }
  }
  dir_ = std::move(dir);
  dirLo_ = lo;
  dirSize_ = size;
}

// Ordering by origin puts bricks of equal x together, and within those the ones of equal y, which
// is the grouping forEachOrdered walks. The pointers hold until a brick is added.
std::vector<const BlockStore::Brick*> BlockStore::sortedBricks() const {
  std::vector<const Brick*> out;
  out.reserve(bricks_.size());
  for (const Brick& b : bricks_) {
    if (b.count > 0) out.push_back(&b);
  }
  std::sort(out.begin(), out.end(), [](const Brick* a, const Brick* b) { return a->origin < b->origin; });
  return out;
}

}  // namespace oblar
