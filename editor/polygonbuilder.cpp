/*
 * Builds a regular polygon's outline by stretching one unit block along each pair of neighbouring
 * corners.
 */
#include "editor/polygonbuilder.hpp"

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/voxel_shape.hpp"
#include "platform/world.hpp"

namespace oblar {

SceneObjectPtr PolygonBuilder::create(const PolygonOptions& options) {
  const int n = options.nbSides;
  if (n < 3) {
    world_.console().print("Error: can't create a polygon with less than 3 sides.");
    return nullptr;
  }
  auto tpl = EditableVoxelShape::create("polygonSide");
  tpl->addBlock(options.color, {0, 0, 0});

  std::vector<double> angles;
  std::vector<Vec3> corners;
  // Runs to n inclusive, so the last side finds its end corner, which repeats the first, without
  // wrapping the index.
  for (int i = 0; i <= n; ++i) {
    const double a = double(i) / n * 2 * std::numbers::pi - std::numbers::pi / 2;
    angles.push_back(a);
    corners.push_back(Vec3(std::cos(a), std::sin(a), 0) * options.size);
  }
  const double sideLength = (corners[1] - corners[0]).length();

  auto outline = SceneObject::create("polygon");
  for (int i = 0; i < n; ++i) {
    auto side = tpl->readOnlyCopy();
    side->setPivot({0.5, 1, 0.5});
    side->setLocalPosition((corners[i] + corners[i + 1]) * 0.5);
    // Turns the block's top outwards. As the pivot lies on that top face, the thickness grows
    // inwards. With 4 sides, the first side's angles of -90 and 0 degrees give -45 - 90 = -135.
    side->setLocalRotation(EulerRotation(0, 0, (angles[i] + angles[i + 1]) / 2 - std::numbers::pi / 2));
    side->setLocalScale({sideLength, options.thickness, options.thickness});
    outline->addChild(side);
  }
  return outline;
}

}  // namespace oblar
