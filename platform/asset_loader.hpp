// The asset loader: every asset of an item at once, its shapes and its palette, through the
// world's item store.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace oblar {

class ShapePalette;
class VoxelShape;
class World;

enum class AssetKind : unsigned { Shape = 1, Palette = 2, Any = 3 };

inline bool includes(AssetKind kinds, AssetKind kind) {
  return (static_cast<unsigned>(kinds) & static_cast<unsigned>(kind)) != 0;
}

// One asset: a shape (attached to its parent shape when it has one) or the item's palette.
struct Asset {
  AssetKind kind = AssetKind::Shape;
  std::shared_ptr<VoxelShape> shape;
  std::shared_ptr<ShapePalette> palette;
};

class AssetLoader {
 public:
  static constexpr std::string_view kName = "asset_loader";
  using Callback = std::function<void(std::vector<Asset> assets)>;

  explicit AssetLoader(World& world) : world_(world) {}

  // Loads the item and answers from the frame loop with its assets of the kinds asked: every
  // shape, parents before their children, then the item's palette when it has entries. An
  // item that can't be loaded gives no assets (as `ItemStore::load` reports it).
  void load(std::string_view reference, AssetKind kinds, bool editableShapes, Callback callback);

 private:
  World& world_;
};

}  // namespace oblar
