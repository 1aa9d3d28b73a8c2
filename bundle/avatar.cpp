// The body template "tarmel.multiavatar" and the head template "oswinde.head_skin2_v2".
//
// Palette roles: on the head 1 skin, 2 secondary skin, 3 eye white, 4 mouth, 5 brows, 6 eyes,
// 7 nose, 8 darker eyes. Most parts keep skin in 1 and secondary skin in 2; RightArm and
// LeftHand hold them the other way round, and the Body holds skin in 2 and its briefs in 1.
#include "bundle/avatar_layout.hpp"
#include "bundle/bundle.hpp"

namespace oblar::bundle {

namespace {

using layout::Cell;
using layout::Part;
using layout::ShapeBuilder;

const RgbaColor kSkin(252, 202, 156);
const RgbaColor kSkin2(252, 186, 129);
const RgbaColor kNose(249, 167, 117);
const RgbaColor kMouth(216, 162, 116);
const RgbaColor kEyes(68, 172, 229);
const RgbaColor kBrows(84, 58, 42);
const RgbaColor kBriefs(72, 74, 86);

Cell last(const Part& p) { return {p.size[0] - 1, p.size[1] - 1, p.size[2] - 1}; }

int indexOf(const Part& part) {
  for (std::size_t i = 0; i < layout::kParts.size(); ++i) {
    if (layout::kParts[i] == &part) return static_cast<int>(i);
  }
  return -1;
}

int parentIndex(const Part& part) {
  for (std::size_t i = 0; i < layout::kParts.size(); ++i) {
    if (std::string(layout::kParts[i]->name) == part.parent) return static_cast<int>(i);
  }
  return -1;
}

ShapeBuilder partBuilder(const Part& part, std::vector<RgbaColor> palette, int parent) {
  ShapeBuilder b(part.name, std::move(palette), parent);
  b.place(part.position, part.pivot);
  return b;
}

// The head, facing +Z: brows, eyes with a white glint, nose and mouth on the front layer.
ShapeBuilder head(int parent) {
  const Part& p = layout::kHead;
  ShapeBuilder b = partBuilder(p, {kSkin, kSkin2, RgbaColor::white(), kMouth, kBrows, kEyes, kNose,
                                   kEyes.withBrightnessDiff(-0.15)},
                               parent);
  b.fill({0, 0, 0}, last(p), 1).fill({0, 0, 0}, {7, 0, 7}, 2);
  const int f = p.size[2] - 1;
  for (int x : {1, 2, 5, 6}) b.set({x, 5, f}, 5).set({x, 3, f}, 8);
  b.set({1, 4, f}, 3).set({2, 4, f}, 6).set({5, 4, f}, 6).set({6, 4, f}, 3);
  b.set({3, 2, f}, 7).set({4, 2, f}, 7).set({3, 1, f}, 4).set({4, 1, f}, 4);
  b.point("origin", p.origin).point("ModelPoint_Hat", {4, 8, 4});
  return b;
}

// A limb or the body: `main` on every cell, `under` on its lowest layer.
ShapeBuilder limb(const Part& part, std::vector<RgbaColor> palette, std::uint8_t main, std::uint8_t under) {
  ShapeBuilder b = partBuilder(part, std::move(palette), parentIndex(part));
  Cell top = last(part);
  b.fill({0, 0, 0}, top, main).fill({0, 0, 0}, {top.x, 0, top.z}, under);
  return b;
}

VoxelItemData bodyTemplate() {
  const std::vector<RgbaColor> skinFirst = {kSkin, kSkin2};
  const std::vector<RgbaColor> skinSecond = {kSkin2, kSkin};
  std::vector<VoxelShapeData> shapes(layout::kParts.size());

  ShapeBuilder body = limb(layout::kBody, {kBriefs, kSkin}, 2, 2);
  body.fill({0, 0, 0}, {7, 1, 3}, 1).point("origin", layout::kBody.origin).point("ModelPoint_Backpack", {4, 4, 0});
  shapes[0] = body.build();
  shapes[indexOf(layout::kHead)] = head(0).build();

  for (const Part* part : {&layout::kRightArm, &layout::kLeftArm, &layout::kRightLeg, &layout::kLeftLeg,
                           &layout::kRightFoot, &layout::kLeftFoot}) {
    // RightArm keeps its skin in slot 2.
    const bool swapped = part == &layout::kRightArm;
    ShapeBuilder b = limb(*part, swapped ? skinSecond : skinFirst, swapped ? 2 : 1, swapped ? 1 : 2);
    b.point("origin", part->origin);
    shapes[indexOf(*part)] = b.build();
  }
  for (const Part* part : {&layout::kRightHand, &layout::kLeftHand}) {
    // LeftHand keeps its skin in slot 2.
    const bool swapped = part == &layout::kLeftHand;
    ShapeBuilder b = limb(*part, swapped ? skinSecond : skinFirst, swapped ? 2 : 1, swapped ? 1 : 2);
    b.point("palm", {1, 0, 1});
    shapes[indexOf(*part)] = b.build();
  }
  return layout::itemOf(shapes);
}

}  // namespace

void addAvatarItems(AppBundle& bundle) {
  bundle.add(ItemReference::require("tarmel.multiavatar"), bodyTemplate());
  ShapeBuilder single = head(-1);
  single.place({}, layout::kHead.pivot);
  bundle.add(ItemReference::require("oswinde.head_skin2_v2"), layout::itemOf({single.build()}));
}

}  // namespace oblar::bundle
