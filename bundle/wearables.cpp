// The official wearables, the wearable creation templates, the guides the item editor keeps a
// wearable inside, and the wearables of the local web service's seed.
//
// A wearable is one shape a carrying part: hair on the Head; a jacket's torso, right sleeve
// and left sleeve (each the first child of the one before) on the Body and the arms; pants
// and boots right part first, left part as its child. Within an item each part stands where
// it would on the body in its rest pose, so the item looks put together on its own.
#include <functional>

#include "bundle/avatar_layout.hpp"
#include "bundle/bundle.hpp"

namespace oblar::bundle {

namespace {

using layout::Cell;
using layout::Part;
using layout::ShapeBuilder;

// Where a wearable part sits: on `part`, its cells shifted by `offset` (in blocks) from the
// part's grid.
struct Fit {
  const Part* part;
  Vec3 offset;
};

const Fit kHairFit{&layout::kHead, {0.5, 0.5, 0.5}};
const Fit kTorsoFit{&layout::kBody, {0.5, 0.5, 0.5}};
const Fit kRightSleeveFit{&layout::kRightArm, {0, 0.5, 0.5}};
const Fit kLeftSleeveFit{&layout::kLeftArm, {0, 0.5, 0.5}};
const Fit kRightPantsFit{&layout::kRightLeg, {}};
const Fit kLeftPantsFit{&layout::kLeftLeg, {}};
const Fit kRightBootFit{&layout::kRightFoot, {0.5, 0, 0.5}};
const Fit kLeftBootFit{&layout::kLeftFoot, {0.5, 0, 0.5}};

const Part* partNamed(const std::string& name) {
  for (const Part* p : layout::kParts) {
    if (name == p->name) return p;
  }
  return nullptr;
}

// Where block (0, 0, 0) of a part lies in the Body's block grid, in the rest pose.
Vec3 bodyOffset(const Part& part) {
  const Part* parent = partNamed(part.parent);
  if (!parent) return {};
  return bodyOffset(*parent) + parent->pivot + part.position - part.pivot;
}

// Where cell (0, 0, 0) of a fitted wearable part lies in the Body's block grid.
Vec3 bodyOffset(const Fit& fit) { return bodyOffset(*fit.part) - fit.offset; }

// The pieces of one wearable: each a fit and the cells of its shape.
struct Piece {
  Fit fit;
  std::function<void(ShapeBuilder&)> cells;
};

// A wearable item (or guide) of pieces, each the first child of the one before.
VoxelItemData assemble(const std::string& name, const std::vector<Piece>& pieces,
                       const std::vector<RgbaColor>& palette) {
  std::vector<VoxelShapeData> shapes;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& piece = pieces[i];
    ShapeBuilder b(i == 0 ? name : name + "_" + piece.fit.part->name, palette, static_cast<int>(i) - 1);
    const Vec3 position = i == 0 ? Vec3() : bodyOffset(piece.fit) - bodyOffset(pieces[i - 1].fit);
    b.place(position, {});
    piece.cells(b);
    b.point("origin", piece.fit.part->origin + piece.fit.offset);
    shapes.push_back(b.build());
  }
  return layout::itemOf(shapes);
}

// --- hair: a shell over the top, sides and back of the head, with a fringe ------------------

void hairCells(ShapeBuilder& b) {
  b.fill({0, 8, 0}, {8, 8, 8}, 1);                       // top
  b.fill({0, 3, 0}, {0, 7, 7}, 1).fill({8, 3, 0}, {8, 7, 7}, 1);  // sides
  b.fill({0, 1, 0}, {8, 7, 0}, 1);                       // back
  b.fill({0, 7, 8}, {8, 7, 8}, 1);                       // fringe
  for (int x : {0, 1, 7, 8}) b.set({x, 6, 8}, 1);
  b.paint(2, [](const Cell& c) { return (c.z == 0 && c.x % 2 == 0) || (c.y == 8 && (c.x + c.z) % 3 == 0); });
}

// A five-pointed star standing on the top of the hair, two blocks thick.
void starCells(ShapeBuilder& b) {
  const char* rows[] = {".##.##.", ".#####.", "#######", "..###..", "...#..."};
  for (int row = 0; row < 5; ++row) {
    for (int col = 0; col < 7; ++col) {
      if (rows[row][col] == '#') b.fill({col + 1, 9 + row, 4}, {col + 1, 9 + row, 5}, 3);
    }
  }
}

// --- jacket: torso and two sleeves ----------------------------------------------------------

void torsoCells(ShapeBuilder& b) {
  b.fill({0, 0, 0}, {8, 7, 4}, 1);
  b.paint(2, [](const Cell& c) { return c.y == 0; });
  b.paint(3, [](const Cell& c) { return c.z == 4 && c.x == 4 && c.y >= 1; });
}

void rightSleeveCells(ShapeBuilder& b) { b.fill({0, 0, 0}, {2, 2, 2}, 1).fill({2, 0, 0}, {2, 2, 2}, 2); }
void leftSleeveCells(ShapeBuilder& b) { b.fill({1, 0, 0}, {3, 2, 2}, 1).fill({1, 0, 0}, {1, 2, 2}, 2); }

// Puffs of cloud on the front, back and shoulders.
void cloudPuffs(ShapeBuilder& b) {
  const Cell puffs[] = {{1, 6, 5}, {2, 6, 5}, {2, 7, 5}, {6, 2, 5}, {7, 2, 5}, {6, 3, 5}, {3, 4, -1},
                        {4, 4, -1}, {4, 5, -1}, {5, 1, -1}, {-1, 5, 2}, {-1, 6, 2}, {9, 3, 1}, {9, 4, 2}};
  for (const Cell& c : puffs) b.set(c, 2);
}

// --- pants: two legs ------------------------------------------------------------------------

void pantsCells(ShapeBuilder& b, int outerX) {
  b.fill({0, 0, 0}, {2, 4, 2}, 1);
  b.paint(2, [outerX](const Cell& c) { return c.x == outerX; });
  b.paint(3, [](const Cell& c) { return c.y == 4; });
}

// --- boots: two boots -----------------------------------------------------------------------

void bootCells(ShapeBuilder& b) {
  b.fill({0, 0, 0}, {3, 3, 4}, 1);
  b.paint(2, [](const Cell& c) { return c.y == 0; });
  b.paint(3, [](const Cell& c) { return c.z == 4 && c.y == 1; });
}

// Neon strips around the boot and on the toe.
void neonCells(ShapeBuilder& b) {
  b.paint(3, [](const Cell& c) { return c.y == 2 && (c.x == 0 || c.x == 3 || c.z == 0 || c.z == 4); });
  b.paint(4, [](const Cell& c) { return c.z == 4 && c.y == 1; });
}

std::vector<Piece> hair(bool star = false) {
  return {{kHairFit, [star](ShapeBuilder& b) {
             hairCells(b);
             if (star) starCells(b);
           }}};
}

std::vector<Piece> jacket(bool cloud = false) {
  return {{kTorsoFit,
           [cloud](ShapeBuilder& b) {
             torsoCells(b);
             if (cloud) cloudPuffs(b);
           }},
          {kRightSleeveFit, rightSleeveCells},
          {kLeftSleeveFit, leftSleeveCells}};
}

std::vector<Piece> pants() {
  return {{kRightPantsFit, [](ShapeBuilder& b) { pantsCells(b, 2); }},
          {kLeftPantsFit, [](ShapeBuilder& b) { pantsCells(b, 0); }}};
}

std::vector<Piece> boots(bool neon = false) {
  auto cells = [neon](ShapeBuilder& b) {
    bootCells(b);
    if (neon) neonCells(b);
  };
  return {{kRightBootFit, cells}, {kLeftBootFit, cells}};
}

// --- guides ---------------------------------------------------------------------------------

// True when the cell, shifted into its part's grid, overlaps the part's blocks.
bool overlapsPart(const Fit& fit, const Cell& c) {
  const double at[3] = {c.x - fit.offset.x, c.y - fit.offset.y, c.z - fit.offset.z};
  for (int axis = 0; axis < 3; ++axis) {
    if (at[axis] >= fit.part->size[axis] || at[axis] + 1 <= 0) return false;
  }
  return true;
}

// A guide piece: every cell within `margin` of the wearable piece may hold a block (entry 1),
// and the piece's own cells over the part keep theirs (entry 2, red).
Piece guidePiece(const Piece& piece, int margin) {
  return {piece.fit, [piece, margin](ShapeBuilder& b) {
            ShapeBuilder shape("", {});
            piece.cells(shape);
            Cell lo = shape.cells().begin()->first, hi = lo;
            for (const auto& [c, e] : shape.cells()) {
              lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
              hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
            }
            b.fill({lo.x - margin, lo.y - margin, lo.z - margin}, {hi.x + margin, hi.y + margin, hi.z + margin}, 1);
            for (const auto& [c, e] : shape.cells()) {
              if (overlapsPart(piece.fit, c)) b.set(c, 2);
            }
          }};
}

VoxelItemData guide(const std::string& name, const std::vector<Piece>& pieces, int margin) {
  std::vector<Piece> guided;
  for (const Piece& p : pieces) guided.push_back(guidePiece(p, margin));
  return assemble(name, guided, {RgbaColor(170, 220, 255), RgbaColor::red()});
}

// --- palettes -------------------------------------------------------------------------------

const std::vector<RgbaColor> kOfficialHair = {RgbaColor(96, 62, 38), RgbaColor(74, 46, 28)};
const std::vector<RgbaColor> kOfficialJacket = {RgbaColor(52, 101, 164), RgbaColor(36, 70, 120),
                                                RgbaColor(236, 236, 236)};
const std::vector<RgbaColor> kOfficialPants = {RgbaColor(70, 84, 110), RgbaColor(54, 66, 88), RgbaColor(92, 64, 40)};
const std::vector<RgbaColor> kOfficialBoots = {RgbaColor(112, 72, 44), RgbaColor(52, 38, 30), RgbaColor(140, 96, 60)};
// Creation templates are plain light grey with a darker trim, to be painted.
const std::vector<RgbaColor> kTemplate = {RgbaColor(214, 214, 214), RgbaColor(170, 170, 170),
                                          RgbaColor(240, 240, 240)};

}  // namespace

void addWearableItems(AppBundle& bundle) {
  auto add = [&bundle](const char* reference, VoxelItemData item) {
    bundle.add(ItemReference::require(reference), std::move(item));
  };
  add("official.hair", assemble("hair", hair(), kOfficialHair));
  add("official.jacket", assemble("jacket", jacket(), kOfficialJacket));
  add("official.pants", assemble("pants", pants(), kOfficialPants));
  add("official.boots", assemble("boots", boots(), kOfficialBoots));

  add("official.hair_template", assemble("hair", hair(), kTemplate));
  add("official.jacket_template", assemble("jacket", jacket(), kTemplate));
  add("official.pants_template", assemble("pants", pants(), kTemplate));
  add("official.shoes_template", assemble("boots", boots(), kTemplate));

  add("tarmel.patternhair", guide("pattern_hair", hair(), 2));
  add("tarmel.patternjacket", guide("pattern_jacket", jacket(), 1));
  add("tarmel.patternpants", guide("pattern_pants", pants(), 1));
  add("tarmel.patternboots", guide("pattern_boots", boots(), 1));
}

std::optional<VoxelItemData> seededWearable(std::string_view fullName) {
  if (fullName == "nova.star_hair") {
    return assemble("star_hair", hair(true), {RgbaColor(92, 70, 168), RgbaColor(70, 52, 136), RgbaColor(255, 214, 0)});
  }
  if (fullName == "nova.cloud_jacket") {
    return assemble("cloud_jacket", jacket(true),
                    {RgbaColor(246, 247, 252), RgbaColor(200, 214, 238), RgbaColor(178, 196, 228)});
  }
  if (fullName == "pixel.neon_boots") {
    return assemble("neon_boots", boots(true),
                    {RgbaColor(24, 24, 34), RgbaColor(255, 0, 200), RgbaColor(0, 255, 230), RgbaColor(255, 255, 80)});
  }
  return std::nullopt;
}

}  // namespace oblar::bundle
