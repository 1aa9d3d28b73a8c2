// Regular polygon outlines: a plain object whose children are the sides, each a read-only
// copy of one one-block shape of the outline's colour.
#pragma once

#include <memory>
#include <string_view>

#include "platform/scene_object.hpp"

namespace oblar {

class World;

struct PolygonOptions {
  int nbSides = 4;
  RgbaColor color = RgbaColor::white();
  double size = 10;  // from the centre to each corner
  double thickness = 0.3;
};

class PolygonBuilder {
 public:
  static constexpr std::string_view kName = "polygonbuilder";
  explicit PolygonBuilder(World& world) : world_(world) {}

  // The outline in its XY plane, the first corner straight below the centre and the corners
  // running counter-clockwise; each side's thickness lies inside the outline. Null (with a
  // console line) below 3 sides.
  SceneObjectPtr create(const PolygonOptions& options = {});

 private:
  World& world_;
};

}  // namespace oblar
