// The Gallery: every user's plain items of at least 5 blocks. A tapped item opens its details,
// unless the owner gave an onOpen of its own.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "content/item_details.hpp"
#include "content/item_grid.hpp"
#include "ui/modal.hpp"
#include "ui/pages.hpp"
#include "ui/uikit.hpp"

namespace oblar {

class World;

struct GalleryConfig {
  // The shared instance when null.
  UIKitInstance* uikit = nullptr;
  // Replaces the Gallery's own opening of a cell.
  ItemGrid::OpenCallback onOpen{};
  // The details' author profile and failures (item_details.hpp); absent: no profile, console.
  ProfileFactory createProfile{};
  DetailsAlert alert{};
};

namespace gallery {
inline constexpr const char* kTitle = "Gallery";
inline constexpr const char* kIcon = "🗺️";
}  // namespace gallery

class GalleryScreen : public ModalContent {
 public:
  ~GalleryScreen();

  const ItemGridPtr& grid() const { return grid_; }
  const std::shared_ptr<PagesNode>& pager() const { return pager_; }

  // The grid's onOpen.
  void openItem(ItemGrid& grid, const GridCellPtr& cell);

 private:
  friend class Gallery;
  GalleryScreen(World& world, UIKitInstance& ui, GalleryConfig config);
  void build();
  std::shared_ptr<GalleryScreen> self();
  UIKitInstance& ui() const;

  World& world_;
  std::weak_ptr<UIKitInstance> ui_;
  GalleryConfig config_;
  ItemGridPtr grid_;
  std::shared_ptr<PagesNode> pager_;
};
using GalleryScreenPtr = std::shared_ptr<GalleryScreen>;

class Gallery {
 public:
  static constexpr std::string_view kName = "gallery";
  explicit Gallery(World& world) : world_(world) {}

  GalleryScreenPtr createModalContent(const GalleryConfig& config = {});
  // A whole window showing the Gallery, on the content's instance.
  std::shared_ptr<Modal> create(Modal::SizeCallback maxWidth, Modal::SizeCallback maxHeight,
                                Modal::PositionCallback position, const GalleryConfig& config = {});

 private:
  World& world_;
};

}  // namespace oblar
