/*
 * Turns the item that the world's store loads into a flat list of assets and hands it to the
 * callback.
 */
#include "platform/asset_loader.hpp"

#include <optional>
#include <utility>

#include "platform/item_store.hpp"
#include "platform/shape_item.hpp"
#include "platform/world.hpp"

namespace oblar {

namespace {

std::vector<Asset> assetsOf(const VoxelItemData& item, AssetKind kinds, bool editableShapes) {
  std::vector<Asset> out;
  if (includes(kinds, AssetKind::Shape)) {
    for (auto& shape : buildShapes(item, editableShapes)) out.push_back({AssetKind::Shape, std::move(shape), nullptr});
  }
  // The kinds are bits: Any (3) holds both Shape (1) and Palette (2), so both branches run.
  if (includes(kinds, AssetKind::Palette) && !item.palette.empty()) {
    out.push_back({AssetKind::Palette, nullptr, buildItemPalette(item)});
  }
  return out;
}

}  // namespace

void AssetLoader::load(std::string_view reference, AssetKind kinds, bool editableShapes, Callback callback) {
  // Captured by copy, since the answer comes after this call has returned.
  world_.require<ItemStore>().load(reference, [kinds, editableShapes, callback](std::optional<VoxelItemData> item) {
    if (callback) callback(item ? assetsOf(*item, kinds, editableShapes) : std::vector<Asset>{});
  });
}

}  // namespace oblar
