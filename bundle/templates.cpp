// The plain item's creation template: the one block a new item starts with.
#include "bundle/bundle.hpp"
#include "bundle/draw.hpp"

namespace oblar::bundle {

using namespace draw;

void addTemplateItems(AppBundle& bundle) {
  Canvas cube("one_cube", {1, 1, 1});
  cube.put(0, 0, 0, rgb(0xf2f2f2));
  cube.centrePivot();
  add(bundle, "official.one_cube_template", cube.item());
}

}  // namespace oblar::bundle
