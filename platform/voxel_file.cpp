/*
 * Reads and writes a binary file of voxel shapes, with a palette, points, an optional box and a
 * block grid for each shape. Reading runs the bytes through a bounds-checked Reader into a
 * VoxelItemData, then applies the same checks that writing applies before a Writer emits anything.
 * Checks return an error text, and an empty string means success. The readers and writers must
 * agree on field order and integer widths, since fields carry no tags. Limits on counts and grids
 * are tested while parsing, before the storage they govern is allocated.
 */
#include "platform/voxel_file.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "platform/script.hpp"

namespace oblar {

namespace {

using L = VoxelFileLimits;
constexpr std::string_view kMagic = "OBVX";
constexpr std::uint16_t kVersion = 1;
// Bits of a point's flag byte, telling which optional fields follow it; a point with both has
// flags 3.
constexpr std::uint8_t kPointPosition = 1;
constexpr std::uint8_t kPointRotation = 2;

std::string fail(const std::string& what) { return "voxel file: " + what; }

// UTF-8 without control characters, overlong forms or surrogates.
bool isValidText(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t extra = 0;
    // Some lead bytes narrow the second byte's range: after E0 it starts at A0 and after F0 at 90,
    // which shuts out overlong forms; after ED it ends at 9F, which shuts out surrogates; after F4
    // it ends at 8F, which caps text at U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    if (c < 0x80) {
      if (c < 0x20 || c == 0x7F) return false;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    // `i` is below the size, so the subtraction cannot wrap. A three-byte lead with one byte after
    // it has 1 < 2 and is refused before the loop reads past the end.
    if (s.size() - i - 1 < extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      auto b = static_cast<unsigned char>(s[i + k]);
      if (k == 1 ? (b < lo || b > hi) : (b & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const EulerRotation& r) { return finite(r.asVec3()); }

std::string checkGrid(int index, const std::array<int, 3>& origin, const std::array<int, 3>& size) {
  // A count above kMaxCells marks the grid as refused. Once there it is no longer multiplied, so a
  // later zero side cannot hide a bad one: -1 x 0 x 5 is still refused. A zero side among valid
  // ones gives an allowed grid of 0 cells.
  std::size_t cells = 1;
  for (int a = 0; a < 3; ++a) {
    if (size[a] < 0 || size[a] > L::kMaxSide) cells = L::kMaxCells + 1;
    if (cells <= L::kMaxCells) cells *= static_cast<std::size_t>(size[a]);
  }
  if (cells > L::kMaxCells) {
    return fail(fmt::format("shape {} is {} x {} x {} blocks (each side at most {}, at most {} blocks)", index, size[0],
                            size[1], size[2], L::kMaxSide, L::kMaxCells));
  }
  // The sizes are known to be within limits here, and subtracting from the limit avoids the
  // overflow that origin + size could cause with an origin near the int maximum.
  for (int a = 0; a < 3; ++a) {
    // Every cell lies in [-2^20, 2^20), where shapes keep blocks.
    if (origin[a] < -L::kMaxCoordinate || origin[a] > L::kMaxCoordinate - size[a]) {
      return fail(fmt::format("shape {}: origin coordinate {} out of range", index, origin[a]));
    }
  }
  return {};
}

std::string checkCount(const std::string& what, std::size_t n, std::size_t max) {
  if (n > max) return fail(fmt::format("too many {} ({}, at most {})", what, n, max));
  return {};
}

// Returns the first problem found. The order matters: the grid is checked before its sides are
// multiplied, and the block count before the cells are indexed.
std::string checkShape(const VoxelShapeData& s, int index, VoxelCellCheck check) {
  auto where = [&](const std::string& what) { return fail(fmt::format("shape {}: {}", index, what)); };
  // A parent must have a smaller index, so the hierarchy cannot contain a cycle and shape 0 can
  // only have -1, no parent.
  if (s.parent < -1 || s.parent >= index) return where(fmt::format("parent {} is not an earlier shape", s.parent));
  // The length is stored in one byte, hence the limit of 255 bytes, not characters.
  if (s.name.size() > 255 || !isValidText(s.name)) return where("name is not valid text");
  if (!finite(s.position) || !finite(s.rotation) || !finite(s.scale) || !finite(s.pivot)) {
    return where("a number is not finite");
  }
  if (s.collisionBox && (!finite(s.collisionBox->min) || !finite(s.collisionBox->max))) {
    return where("a number is not finite");
  }
  if (auto e = checkGrid(index, s.origin, s.size); !e.empty()) return e;
  if (auto e = checkCount(fmt::format("palette entries in shape {}", index), s.palette.size(), L::kMaxPaletteEntries);
      !e.empty()) {
    return e;
  }
  if (auto e = checkCount(fmt::format("points in shape {}", index), s.points.size(), L::kMaxPoints); !e.empty()) return e;
  for (const auto& p : s.points) {
    if (p.name.size() > 255 || !isValidText(p.name)) return where("point name is not valid text");
    if ((p.position && !finite(*p.position)) || (p.rotation && !finite(*p.rotation))) {
      return where("a number is not finite");
    }
  }
  std::size_t cells = std::size_t(s.size[0]) * std::size_t(s.size[1]) * std::size_t(s.size[2]);
  if (s.blocks.size() != cells) return where(fmt::format("{} cells for a grid of {}", s.blocks.size(), cells));
  // Caller mode leaves only the palette test of the cells to the caller; the number of cells has
  // been checked.
  if (check == VoxelCellCheck::Caller) return {};
  for (std::size_t i = 0; i < cells; ++i) {
    // 0 is the empty cell and passes with any palette; with 3 entries the values 0 to 3 are
    // allowed.
    if (s.blocks[i] <= s.palette.size()) continue;
    // Undoes the index made by VoxelShapeData::cell, where x runs fastest, then y, then z. In a 4
    // x 3 x 2 grid, i = 17 gives x = 1, y = 4 % 3 = 1, z = 17 / 12 = 1. The sides are nonzero
    // here, since the loop only runs when there are cells.
    int x = static_cast<int>(i % s.size[0]);
    int y = static_cast<int>(i / s.size[0] % s.size[1]);
    int z = static_cast<int>(i / (std::size_t(s.size[0]) * s.size[1]));
    return where(fmt::format("block ({}, {}, {}) uses palette entry {} of {}", s.origin[0] + x, s.origin[1] + y,
                             s.origin[2] + z, s.blocks[i], s.palette.size()));
  }
  return {};
}

// --- reading ------------------------------------------------------------------------------

class Reader {
 public:
  // The bytes are borrowed, so they must outlive the Reader.
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::size_t left() const { return size_ - pos_; }
  std::size_t pos() const { return pos_; }
  // Every read passes through here before touching the data, which keeps pos_ at or below size_
  // and so keeps left() from wrapping. Comparing with left() also avoids an overflow in pos_ + n.
  // An error already recorded is kept.
  bool need(std::size_t n) {
    if (n <= left()) return true;
    if (error.empty()) error = fail(fmt::format("truncated at byte {}", size_));
    return false;
  }
  // Assembles little-endian bytes by shifting, so the result depends on neither host byte order
  // nor alignment: 34 12 reads as 0x1234. Building in the unsigned type and casting last gives
  // signed values, FF FF being -1 for an int16. A failed read leaves the position unchanged.
  template <class T>
  bool read(T& out) {
    if (!need(sizeof(T))) return false;
    std::make_unsigned_t<T> u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) u |= static_cast<decltype(u)>(data_[pos_ + i]) << (8 * i);
    out = static_cast<T>(u);
    pos_ += sizeof(T);
    return true;
  }
  // Any bit pattern is accepted, including NaN and infinity; checkShape refuses those after
  // parsing.
  bool read(double& out) {
    std::uint64_t bits = 0;
    if (!read(bits)) return false;
    out = std::bit_cast<double>(bits);
    return true;
  }
  bool read(Vec3& v) { return read(v.x) && read(v.y) && read(v.z); }
  bool read(EulerRotation& r) { return read(r.x) && read(r.y) && read(r.z); }
  bool read(RgbaColor& c) {
    if (!need(4)) return false;
    c.r = data_[pos_];
    c.g = data_[pos_ + 1];
    c.b = data_[pos_ + 2];
    c.a = data_[pos_ + 3];
    pos_ += 4;
    return true;
  }
  // One length byte, then that many bytes. The text itself is validated later by checkShape.
  bool read(std::string& s) {
    std::uint8_t n = 0;
    if (!read(n) || !need(n)) return false;
    s.assign(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return true;
  }
  bool bytes(std::vector<std::uint8_t>& out, std::size_t n) {
    if (!need(n)) return false;
    out.assign(data_ + pos_, data_ + pos_ + n);
    pos_ += n;
    return true;
  }
  // A count, refused when above `max` or when even `minBytesEach` per entry would not fit.
  bool count(std::uint16_t& n, std::size_t max, std::size_t minBytesEach, const std::string& what) {
    if (!read(n)) return false;
    if (auto e = checkCount(what, n, max); !e.empty()) {
      error = e;
      return false;
    }
    // This runs before the caller resizes its vector, so a short file cannot request a large
    // allocation: 100 points at 2 bytes each need 200 bytes left.
    return need(std::size_t(n) * minBytesEach);
  }
  bool palette(std::vector<RgbaColor>& out, const std::string& what) {
    std::uint16_t n = 0;
    if (!count(n, L::kMaxPaletteEntries, 4, what)) return false;
    out.resize(n);
    // The results can be ignored because count has confirmed that 4 bytes per entry remain.
    for (auto& c : out) read(c);
    return true;
  }

  std::string error;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

bool readPoint(Reader& r, VoxelPointData& p) {
  std::uint8_t flags = 0;
  if (!r.read(p.name) || !r.read(flags)) return false;
  // Bits other than 1 and 2 are refused, since the reader could not tell what data follows them;
  // flags of 4 fail here.
  if (flags & ~(kPointPosition | kPointRotation)) {
    r.error = fail("unknown point flags");
    return false;
  }
  if (flags & kPointPosition) {
    // emplace creates the value that the read then fills. A failure may leave it partly filled,
    // but readVoxelFile then returns no item.
    if (!r.read(p.position.emplace())) return false;
  }
  if (flags & kPointRotation) {
    if (!r.read(p.rotation.emplace())) return false;
  }
  return true;
}

// Consumes the fields in the order writeShape emits them; a change to one needs the same change in
// the other.
bool readShape(Reader& r, VoxelShapeData& s, int index) {
  std::int16_t parent = 0;
  if (!r.read(parent) || !r.read(s.name) || !r.read(s.position) || !r.read(s.rotation) || !r.read(s.scale) ||
      !r.read(s.pivot)) {
    return false;
  }
  s.parent = parent;
  // The locals have the widths used in the file, while the shape holds plain ints; reading
  // straight into an int would take the wrong number of bytes for a side.
  std::array<std::int32_t, 3> origin{};
  std::array<std::uint16_t, 3> size{};
  for (auto& o : origin) {
    if (!r.read(o)) return false;
  }
  for (auto& d : size) {
    if (!r.read(d)) return false;
  }
  s.origin = {origin[0], origin[1], origin[2]};
  s.size = {size[0], size[1], size[2]};
  // Must come before the cell count is computed and the blocks are copied; the full check runs
  // only once the whole item is parsed.
  if (auto e = checkGrid(index, s.origin, s.size); !e.empty()) {
    r.error = e;
    return false;
  }
  if (!r.palette(s.palette, fmt::format("palette entries in shape {}", index))) return false;
  std::uint8_t hasBox = 0;
  if (!r.read(hasBox)) return false;
  if (hasBox > 1) {
    r.error = fail(fmt::format("shape {}: bad collision box flag", index));
    return false;
  }
  if (hasBox) {
    AxisBox box;
    if (!r.read(box.min) || !r.read(box.max)) return false;
    s.collisionBox = box;
  }
  std::uint16_t points = 0;
  // The smallest point takes 2 bytes: a zero name length and a flag byte.
  if (!r.count(points, L::kMaxPoints, 2, fmt::format("points in shape {}", index))) return false;
  s.points.resize(points);
  for (auto& p : s.points) {
    if (!readPoint(r, p)) return false;
  }
  // No block count is stored; it follows from the three sides, one byte per cell.
  std::size_t cells = std::size_t(s.size[0]) * s.size[1] * s.size[2];
  return r.bytes(s.blocks, cells);
}

bool readItem(Reader& r, VoxelItemData& item) {
  if (!r.need(kMagic.size())) {
    // Replaces the truncation message from need, so an input shorter than the magic is reported as
    // another kind of file.
    r.error = fail("not a voxel file");
    return false;
  }
  for (char c : kMagic) {
    std::uint8_t b = 0;
    r.read(b);
    if (b != static_cast<std::uint8_t>(c)) {
      r.error = fail("not a voxel file");
      return false;
    }
  }
  std::uint16_t version = 0, flags = 0;
  if (!r.read(version) || !r.read(flags)) return false;
  // Tested before the flags, so a file of another version is reported as such whatever its flags
  // hold.
  if (version != kVersion) {
    r.error = fail(fmt::format("unsupported version {}", version));
    return false;
  }
  if (flags != 0) {
    r.error = fail("unknown flags");
    return false;
  }
  if (!r.palette(item.palette, "item palette entries")) return false;
  std::uint16_t shapes = 0;
  // One byte per shape is only a loose lower bound; readShape finds any real shortage.
  if (!r.count(shapes, L::kMaxShapes, 1, "shapes")) return false;
  if (shapes == 0) {
    r.error = fail("no shapes");
    return false;
  }
  item.shapes.resize(shapes);
  for (int i = 0; i < shapes; ++i) {
    if (!readShape(r, item.shapes[i], i)) return false;
  }
  // Leftover bytes are refused, so the file must end exactly where its last shape does.
  if (r.left() > 0) {
    r.error = fail(fmt::format("{} bytes after the last shape", r.left()));
    return false;
  }
  return true;
}

// --- writing ------------------------------------------------------------------------------

class Writer {
 public:
  // Mirrors Reader::read, lowest byte first. The argument's type alone decides how many bytes are
  // written, which is why callers cast to a fixed-width type.
  template <class T>
  void put(T v) {
    auto u = static_cast<std::make_unsigned_t<T>>(v);
    for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
  }
  void put(double v) { put(std::bit_cast<std::uint64_t>(v)); }
  void put(const Vec3& v) {
    put(v.x);
    put(v.y);
    put(v.z);
  }
  void put(const EulerRotation& r) { put(r.asVec3()); }
  void put(const RgbaColor& c) { out.insert(out.end(), {c.r, c.g, c.b, c.a}); }
  void put(const std::string& s) {
    // The cast would cut a length above 255; checkShape has refused such names before any writing
    // starts.
    put(static_cast<std::uint8_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
  }
  void palette(const std::vector<RgbaColor>& p) {
    put(static_cast<std::uint16_t>(p.size()));
    for (const auto& c : p) put(c);
  }
  ByteData out;
};

// Performs no checks and relies on writeVoxelFile having checked the item, since the narrowing
// casts would silently change values out of range.
void writeShape(Writer& w, const VoxelShapeData& s) {
  w.put(static_cast<std::int16_t>(s.parent));
  w.put(s.name);
  w.put(s.position);
  w.put(s.rotation);
  w.put(s.scale);
  w.put(s.pivot);
  for (int o : s.origin) w.put(static_cast<std::int32_t>(o));
  for (int d : s.size) w.put(static_cast<std::uint16_t>(d));
  w.palette(s.palette);
  w.put(static_cast<std::uint8_t>(s.collisionBox ? 1 : 0));
  if (s.collisionBox) {
    w.put(s.collisionBox->min);
    w.put(s.collisionBox->max);
  }
  w.put(static_cast<std::uint16_t>(s.points.size()));
  for (const auto& p : s.points) {
    w.put(p.name);
    w.put(static_cast<std::uint8_t>((p.position ? kPointPosition : 0) | (p.rotation ? kPointRotation : 0)));
    if (p.position) w.put(*p.position);
    if (p.rotation) w.put(*p.rotation);
  }
  // Written without a count, because the reader derives it from the sides; blocks must therefore
  // hold exactly one byte per cell.
  w.out.insert(w.out.end(), s.blocks.begin(), s.blocks.end());
}

}  // namespace

// --- VoxelShapeData -----------------------------------------------------------------------

void VoxelShapeData::resize(std::array<int, 3> first, std::array<int, 3> extent) {
  origin = first;
  size = extent;
  // Existing blocks are discarded, not moved to their new places, and each cell starts empty. A
  // negative extent counts as 0 cells.
  blocks.assign(std::size_t(std::max(0, extent[0])) * std::max(0, extent[1]) * std::max(0, extent[2]), 0);
}

// Maps shape coordinates to an index into blocks. With origin (-2, 0, 0) and size 4 x 3 x 2, (-1,
// 1, 1) has offsets (1, 1, 1) and index (1 * 3 + 1) * 4 + 1 = 17.
std::optional<std::size_t> VoxelShapeData::cell(int x, int y, int z) const {
  int lx = x - origin[0], ly = y - origin[1], lz = z - origin[2];
  if (lx < 0 || ly < 0 || lz < 0 || lx >= size[0] || ly >= size[1] || lz >= size[2]) return std::nullopt;
  return (std::size_t(lz) * size[1] + ly) * size[0] + lx;
}

std::uint8_t VoxelShapeData::blockAt(int x, int y, int z) const {
  auto c = cell(x, y, z);
  // The size fields and blocks can be changed separately, so the index is also held against the
  // real length; outside either, the cell reads as empty.
  return c && *c < blocks.size() ? blocks[*c] : 0;
}

// `entry` is not compared with the palette here; checkVoxelItem reports one that is too large.
// Writing 0 empties the cell.
bool VoxelShapeData::setBlock(int x, int y, int z, std::uint8_t entry) {
  auto c = cell(x, y, z);
  if (!c || *c >= blocks.size()) return false;
  blocks[*c] = entry;
  return true;
}

std::size_t VoxelShapeData::blockCount() const {
  return blocks.size() - static_cast<std::size_t>(std::count(blocks.begin(), blocks.end(), 0));
}

// --- the file -----------------------------------------------------------------------------

namespace {

std::string checkItem(const VoxelItemData& item, VoxelCellCheck check) {
  if (auto e = checkCount("item palette entries", item.palette.size(), L::kMaxPaletteEntries); !e.empty()) return e;
  if (item.shapes.empty()) return fail("no shapes");
  if (auto e = checkCount("shapes", item.shapes.size(), L::kMaxShapes); !e.empty()) return e;
  for (std::size_t i = 0; i < item.shapes.size(); ++i) {
    if (auto e = checkShape(item.shapes[i], static_cast<int>(i), check); !e.empty()) return e;
  }
  return {};
}

}  // namespace

std::string checkVoxelItem(const VoxelItemData& item) { return checkItem(item, VoxelCellCheck::Reader); }

std::string checkVoxelGrid(int index, const std::array<int, 3>& origin, const std::array<int, 3>& size) {
  return checkGrid(index, origin, size);
}

VoxelFileResult readVoxelFile(const std::uint8_t* data, std::size_t size, VoxelCellCheck check) {
  if (size > L::kMaxFileSize) return {std::nullopt, fail(fmt::format("too large ({} bytes, at most {})", size, L::kMaxFileSize))};
  // Null data is handled as an empty input and ends in the "not a voxel file" error.
  if (!data) size = 0;
  Reader r(data, size);
  VoxelItemData item;
  if (!readItem(r, item)) return {std::nullopt, r.error};
  // Parents, text and finite numbers are first tested here, as parsing covers only structure and
  // limits. In Caller mode a failure repeats the check with cells included, so both modes report
  // the same error: with a bad cell in shape 0 and a bad name in shape 1, the cell is named.
  if (auto e = checkItem(item, check); !e.empty()) {
    // A cell of an earlier shape may come first in the reader's order.
    return {std::nullopt, check == VoxelCellCheck::Reader ? e : checkItem(item, VoxelCellCheck::Reader)};
  }
  return {std::move(item), {}};
}

ByteData writeVoxelFile(const VoxelItemData& item) {
  // Reports problems by throwing, unlike reading, which returns the error text.
  if (auto e = checkVoxelItem(item); !e.empty()) throw ScriptError(e);
  Writer w;
  w.out.insert(w.out.end(), kMagic.begin(), kMagic.end());
  w.put(kVersion);
  // The flags field, which readItem requires to be 0.
  w.put(std::uint16_t{0});
  w.palette(item.palette);
  w.put(static_cast<std::uint16_t>(item.shapes.size()));
  for (const auto& s : item.shapes) writeShape(w, s);
  // The total is known only after writing; the bound matches the one readVoxelFile enforces, so an
  // oversized file is never returned.
  if (w.out.size() > L::kMaxFileSize) throw ScriptError(fail("item too large to write"));
  // A member of a local is not moved implicitly, so without std::move the whole buffer would be
  // copied.
  return std::move(w.out);
}

}  // namespace oblar
