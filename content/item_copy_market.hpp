// The copy-market panel of one item: "Buy New" with the item's own listing (supply, price,
// author) and "Secondary Market" with one page of the copies that their owners list. The
// copies come from the privileged client's sample market; the buy buttons buy nothing.
//
// The panel is a C++ object beside its frame; the frame's size hook keeps it alive, so the
// panel lives as long as its frame. Answers hold it and its blocks by weak_ptr.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/api_records.hpp"
#include "platform/http.hpp"
#include "ui/uikit.hpp"

namespace oblar {

class World;
class SystemAccess;
struct Theme;

namespace copy_market {

// Blocks a page for `listings` listings in `room` points of blocks `blockHeight` high: 0
// without listings or room.
int blocksPerPage(std::size_t listings, double room, double blockHeight);
// 0 without listings or blocks.
int pageCount(std::size_t listings, int perPage);
// A number's text, or "?" when absent or not finite.
std::string numberText(std::optional<double> n);
// "12/100", with "?" for an absent side.
std::string supplyText(std::optional<double> current, std::optional<double> max);

}  // namespace copy_market

// One listing row.
class CopyListingBlock : public std::enable_shared_from_this<CopyListingBlock> {
 public:
  std::shared_ptr<FrameNode> frame;
  std::shared_ptr<ShapeNode> preview;
  std::shared_ptr<TextNode> name, supply, label, person;
  std::shared_ptr<ButtonNode> buyBtn;
  bool empty = true;
  std::shared_ptr<VoxelShape> cachedShape;

  // Texts become the name, the supply or copy text, label + " by", "@" + person and
  // price + " 💰"; the preview is the cached shape's copy or the item loaded anew.
  void fillData(const std::string& name, const std::string& supply, const std::string& label,
                const std::string& person, const std::string& price);
  // Sized to the width given, as high as the buy button plus 2p.
  void layout(double width);
  double height() const { return buyBtn->Height() + 2 * p_; }
  bool removed() const { return !frame || frame->isRemoved(); }

 private:
  friend class ItemCopyMarket;
  CopyListingBlock(World& world, UIKitInstance& ui, double padding) : world_(world), ui_(&ui), p_(padding) {}
  void build(const Theme& theme);
  void showShape(const std::shared_ptr<VoxelShape>& shape);
  World& world_;
  UIKitInstance* ui_;
  double p_;
  // The item whose preview the block shows.
  std::string reference_;
  RequestHandle load_;
};
using CopyListingBlockPtr = std::shared_ptr<CopyListingBlock>;

class ItemCopyMarket : public std::enable_shared_from_this<ItemCopyMarket> {
 public:
  struct CopyInfo {
    std::string repo, name, itemId;
  };

  std::shared_ptr<FrameNode> node() const { return node_.lock(); }
  const std::optional<CopyInfo>& copyInfo() const { return copyInfo_; }
  const std::vector<CopyListing>& listings() const { return listings_; }
  int nbResultsPerPage() const { return perPage_; }
  int nbPages() const { return nbPages_; }
  int page() const { return page_; }

  std::shared_ptr<FrameNode> primaryMarketArea, secondaryMarketArea;
  std::shared_ptr<TextNode> primaryTitle, secondaryTitle;
  CopyListingBlockPtr primaryBlock;
  const std::vector<CopyListingBlockPtr>& blocks() const { return blocks_; }

  std::function<void(int page, int nbPages)> onPaginationChange;

  void setItem(const std::string& repo, const std::string& name, const std::string& itemId);
  // Nothing until the copies answered.
  void setPage(int page);
  // Nothing before setItem.
  void refresh();

 private:
  friend class ItemCopyMarketModule;
  ItemCopyMarket(World& world, const SystemAccess& access, UIKitInstance& ui);
  void build();
  void fillPrimary(const ItemRecord& item);
  void stack();

  World& world_;
  const SystemAccess& access_;
  UIKitInstance* ui_;
  std::shared_ptr<const Theme> theme_;
  std::weak_ptr<FrameNode> node_;
  std::optional<CopyInfo> copyInfo_;
  std::vector<CopyListing> listings_;
  bool listed_ = false;
  std::vector<CopyListingBlockPtr> blocks_;
  int perPage_ = 0;
  int nbPages_ = 0;
  int page_ = 1;
  std::uint64_t item_ = 0;
  RequestHandle itemRequest_;
};
using ItemCopyMarketPtr = std::shared_ptr<ItemCopyMarket>;

class ItemCopyMarketModule {
 public:
  static constexpr std::string_view kName = "item_copy_market";
  ItemCopyMarketModule(World& world, const SystemAccess& access);
  // On the shared instance unless another is given.
  ItemCopyMarketPtr create(UIKitInstance* uikit = nullptr);

 private:
  World& world_;
  const SystemAccess& access_;
};

}  // namespace oblar
