/*
 * Shows one item's own listing above a paged list of copies offered by their owners. setItem asks
 * for the item, fills the upper block, then asks for the copies; their answer leads to refresh,
 * which lays out both areas, rebuilds the rows and calls setPage. setPage fills the rows of one
 * page, stack places them, and onPaginationChange hears the result. Both answers carry the request
 * number they were asked under, so a late one for an earlier item is dropped. Each block loads its
 * own preview and keeps the shape for later fills.
 */
#include "content/item_copy_market.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/system_api.hpp"
#include "platform/item_store.hpp"
#include "platform/platform.hpp"
#include "platform/script.hpp"
#include "platform/voxel_shape.hpp"
#include "platform/world.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace {

// Keeps the panel alive as long as its frame's scene object.
struct MarketHolder {
  std::shared_ptr<ItemCopyMarket> market;
};

constexpr double kPi = 3.14159265358979323846;

bool gone(const UINodePtr& node) { return !node || node->isRemoved(); }

std::shared_ptr<VoxelShape> placeholderShape() {
  auto shape = EditableVoxelShape::create();
  shape->addBlock(RgbaColor(0, 120, 255), {0, 0, 0});
  return shape;
}

}  // namespace

namespace copy_market {

// The comparisons are written as !(x > 0) so that NaN gives 0 too. Ten listings in 250 points of
// 60-point blocks give floor(4.17) = 4; two listings give 2.
int blocksPerPage(std::size_t listings, double room, double blockHeight) {
  if (listings == 0 || !(blockHeight > 0) || !(room > 0)) return 0;
  const double fit = std::floor(room / blockHeight);
  return static_cast<int>(std::min(static_cast<double>(listings), fit));
}

int pageCount(std::size_t listings, int perPage) {
  if (listings == 0 || perPage <= 0) return 0;
  // Rounds up without floating point: 10 listings at 4 a page give 9 / 4 + 1 = 3 pages, and 8 give
  // 7 / 4 + 1 = 2.
  return static_cast<int>((listings - 1) / static_cast<std::size_t>(perPage)) + 1;
}

std::string numberText(std::optional<double> n) {
  if (!n || !std::isfinite(*n)) return "?";
  // Whole numbers print as integers, so 12.0 becomes "12", while 2.5 stays "2.5". The bound keeps
  // the cast within the range of long long.
  if (*n == std::floor(*n) && std::abs(*n) < 1e15) return fmt::format("{}", static_cast<long long>(*n));
  return fmt::format("{}", *n);
}

std::string supplyText(std::optional<double> current, std::optional<double> max) {
  return numberText(current) + "/" + numberText(max);
}

}  // namespace copy_market

// --- Blocks -------------------------------------------------------------------------------

void CopyListingBlock::build(const Theme& theme) {
  const RgbaColor white = theme.textColor;
  frame = ui_->createFrame(RgbaColor(0, 0, 0, 150));
  name = ui_->createText("", white);
  supply = ui_->createText("", white, "small");
  label = ui_->createText("Created by", white, "small");  // the upper block's, before it is filled
  person = ui_->createText("", white, "small");
  buyBtn = ui_->createButton("");
  buyBtn->setColor(theme.colorPositive);
  buyBtn->setOnRelease([&world = world_] { world.console().print("Buy"); });
  for (const UINodePtr& n : {UINodePtr(name), UINodePtr(supply), UINodePtr(label), UINodePtr(person), UINodePtr(buyBtn)}) {
    n->setParent(UINodePtr(frame));
  }
  showShape(placeholderShape());
}

// Replaces the preview, or only clears it when shape is null. The layout at the end gives the new
// node its size and place, since previews can arrive long after the block was laid out.
void CopyListingBlock::showShape(const std::shared_ptr<VoxelShape>& shape) {
  if (preview && !preview->isRemoved()) preview->remove();
  preview.reset();
  if (!shape) return;
  shape->setLocalRotation(EulerRotation(kPi / 8, -kPi / 4, 0));
  preview = ui_->createShape(shape, ShapeNodeConfig{.spherized = true});
  preview->setParent(UINodePtr(frame));
  layout(frame->Width());
}

void CopyListingBlock::fillData(const std::string& n, const std::string& s, const std::string& l,
                                const std::string& who, const std::string& price) {
  if (removed()) return;
  if (preview && !preview->isRemoved()) preview->remove();
  preview.reset();
  // Dropped before a new source is chosen, so that an earlier load cannot replace the preview
  // picked below.
  load_.cancel();
  // A cached shape shows at once. Otherwise the block has no preview until the load answers, and
  // none at all without a reference.
  if (cachedShape) {
    showShape(std::dynamic_pointer_cast<VoxelShape>(cachedShape->copy(true)));
  } else if (!reference_.empty()) {
    std::weak_ptr<CopyListingBlock> weak = weak_from_this();
    load_ = world_.require<ItemStore>().loadShape(reference_, false, [weak](std::shared_ptr<VoxelShape> shape) {
      auto self = weak.lock();
      if (!self || self->removed() || !shape) return;
      // The loaded shape stays in the cache and only a copy is shown, so the next fill can copy it
      // again without a load.
      self->cachedShape = shape;
      self->showShape(std::dynamic_pointer_cast<VoxelShape>(shape->copy(true)));
    });
  }
  name->setText(n);
  supply->setText(s);
  label->setText(l + " by");
  person->setText("@" + who);
  buyBtn->setText(price + " 💰");
  empty = false;
}

void CopyListingBlock::layout(double width) {
  if (removed()) return;
  const double p = p_;
  const double h = height();
  frame->setSize(Vec2(width, h));
  // With width 300, p 8 and a button 30 high, h is 46 and the preview's side 38. The texts then
  // start at 8 + 38 + 8 = 54 and the label at 150 + 4 = 154.
  const double side = h - p;
  if (preview) {
    preview->setSize(side);
    preview->setPos(p, p / 2);
  }
  const double textX = p + side + p;
  // Rows of the secondary market pass an empty name; their supply text is then centred alone
  // instead of sitting below the name.
  if (!name->Text().empty()) {
    name->show();
    name->setPos(textX, h / 2);
    supply->setPos(textX, h / 2 - supply->Height());
  } else {
    name->hide();
    supply->setPos(textX, h / 2 - supply->Height() / 2);
  }
  label->setPos(width / 2 + p / 2, h / 2);
  person->setPos(width / 2 + p / 2, h / 2 - person->Height());
  buyBtn->setPos(width - buyBtn->Width() - p / 2, h / 2 - buyBtn->Height() / 2);
}

// --- Panel --------------------------------------------------------------------------------

ItemCopyMarketModule::ItemCopyMarketModule(World& world, const SystemAccess& access) : world_(world), access_(access) {
  world.platform().checkSystemAccess(access, "item_copy_market");
}

ItemCopyMarketPtr ItemCopyMarketModule::create(UIKitInstance* uikit) {
  UIKitInstance& ui = uikit ? *uikit : world_.require<UIKit>().sharedUI();
  auto market = ItemCopyMarketPtr(new ItemCopyMarket(world_, access_, ui));
  // Needs the shared_ptr made above, because build() calls shared_from_this().
  market->build();
  return market;
}

ItemCopyMarket::ItemCopyMarket(World& world, const SystemAccess& access, UIKitInstance& ui)
    : world_(world), access_(access), ui_(&ui), theme_(world.require<UITheme>().current) {}

void ItemCopyMarket::build() {
  auto frame = ui_->createFrame();
  node_ = frame;
  // This is the strong reference that ties the panel's life to the frame. The panel holds the
  // frame weakly, and the hooks below hold the panel weakly.
  frame->object()->emplaceExtension<MarketHolder>(MarketHolder{shared_from_this()});
  const RgbaColor white = theme_->textColor;
  primaryMarketArea = ui_->createFrame();
  secondaryMarketArea = ui_->createFrame();
  primaryTitle = ui_->createText("Buy New", white);
  secondaryTitle = ui_->createText("Secondary Market", white);
  primaryMarketArea->setParent(UINodePtr(frame));
  secondaryMarketArea->setParent(UINodePtr(frame));
  primaryTitle->setParent(UINodePtr(primaryMarketArea));
  secondaryTitle->setParent(UINodePtr(secondaryMarketArea));
  primaryBlock = CopyListingBlockPtr(new CopyListingBlock(world_, *ui_, theme_->padding));
  primaryBlock->build(*theme_);
  primaryBlock->frame->setParent(UINodePtr(primaryMarketArea));
  std::weak_ptr<ItemCopyMarket> weak = weak_from_this();
  frame->parentDidResize = [weak](UINode&) {
    if (auto m = weak.lock()) m->refresh();
  };
  frame->onRemove = [weak](UINode&) {
    if (auto m = weak.lock()) m->itemRequest_.cancel();
  };
}

void ItemCopyMarket::setItem(const std::string& repo, const std::string& name, const std::string& itemId) {
  if (gone(node())) return;
  // The cached shapes belong to the previous item; left in place, fillData would show them instead
  // of loading the new one.
  primaryBlock->cachedShape.reset();
  for (const auto& b : blocks_) b->cachedShape.reset();
  copyInfo_ = CopyInfo{repo, name, itemId};
  listings_.clear();
  // Blocks setPage until the new copies have answered, so a resize in between reports no page.
  listed_ = false;
  primaryBlock->reference_ = repo + "." + name;
  // Each call takes a new number. If item A was asked as 1 and item B as 2, A's answer finds 1 !=
  // 2 and stops, and so does its answer for the copies, which has no handle here to cancel.
  const std::uint64_t ask = ++item_;
  std::weak_ptr<ItemCopyMarket> weak = weak_from_this();
  World& world = world_;
  itemRequest_.cancel();
  itemRequest_ = world_.require<SystemApi>(access_).getItem(
      itemId, [weak, ask, &world, itemId](std::optional<ApiError> err, std::optional<ItemRecord> item) {
        auto self = weak.lock();
        if (!self || gone(self->node()) || ask != self->item_) return;
        // Ends the chain: without the item the copies are not asked for and listed_ stays false.
        if (err || !item) return world.console().print(err ? err->message : "could not get item info");
        if (item->maxSupply && *item->maxSupply == 0) world.console().print("Error: This item is not for sale yet.");
        self->fillPrimary(*item);
        const Value filters = Value::map({{"listed", Value(true)}});
        SystemApi::getCopies(itemId, filters, [weak, ask, &world](std::optional<ApiError> e,
                                                                 std::optional<std::vector<CopyListing>> copies) {
          auto s = weak.lock();
          if (!s || gone(s->node()) || ask != s->item_) return;
          // Set on failure as well, so that refresh can reach setPage and report page 1 of 0.
          s->listed_ = true;
          if (e || !copies) {
            s->refresh();
            return world.console().print(e ? e->message : "could not get copies");
          }
          s->listings_ = std::move(*copies);
          s->refresh();
        });
      });
}

void ItemCopyMarket::fillPrimary(const ItemRecord& item) {
  // The author falls back to the repo given to setItem, which is why copyInfo_ must be set before
  // this runs.
  primaryBlock->fillData(item.name.value_or(""), copy_market::supplyText(item.currentSupply, item.maxSupply),
                         "Created", item.repo.value_or(copyInfo_->repo), copy_market::numberText(item.listingPrice));
}

void ItemCopyMarket::refresh() {
  auto frame = node();
  if (!frame || !copyInfo_) return;
  const double p = theme_->padding;
  const double w = frame->Width(), h = frame->Height();
  const double blockH = primaryBlock->height();
  const double titleH = primaryTitle->Height();
  // Positions count from the bottom edge. With a title of 20, p 8 and blocks of 46, the upper area
  // takes 20 + 24 + 46 = 90; in a frame 400 high it sits at y 310, and the lower area gets 310.
  const double upperH = titleH + 3 * p + blockH;
  primaryMarketArea->setSize(Vec2(w, upperH));
  primaryMarketArea->setPos(0, h - upperH);
  primaryTitle->setPos(w / 2 - primaryTitle->Width() / 2, upperH - titleH);
  primaryBlock->layout(w);
  primaryBlock->frame->setPos(0, upperH - titleH - p - blockH);

  const double lowerH = std::max(0.0, h - upperH);
  secondaryMarketArea->setSize(Vec2(w, lowerH));
  secondaryMarketArea->setPos(0, 0);
  secondaryTitle->setPos(w / 2 - secondaryTitle->Width() / 2, lowerH - secondaryTitle->Height());

  // The rows are made anew on every refresh because their number depends on the room. Loads are
  // cancelled first, so none goes on for a discarded row.
  for (const auto& b : blocks_) {
    b->load_.cancel();
    if (!b->removed()) b->frame->remove();
  }
  blocks_.clear();
  // Continuing those numbers, 310 - 20 - 16 = 274 points hold 5 blocks of 46, and 12 listings then
  // need 3 pages.
  perPage_ = copy_market::blocksPerPage(listings_.size(), lowerH - secondaryTitle->Height() - 2 * p, blockH);
  nbPages_ = copy_market::pageCount(listings_.size(), perPage_);
  for (int i = 0; i < perPage_; ++i) {
    auto b = CopyListingBlockPtr(new CopyListingBlock(world_, *ui_, p));
    b->build(*theme_);
    // Must be set before setPage, since fillData loads the preview by this reference.
    b->reference_ = primaryBlock->reference_;
    b->frame->setParent(UINodePtr(secondaryMarketArea));
    b->frame->hide();
    blocks_.push_back(std::move(b));
  }
  // A new row count shifts what each page holds, so the view returns to the first.
  setPage(1);
}

void ItemCopyMarket::setPage(int page) {
  if (!listed_ || gone(node())) return;
  // Only the lower end is clamped. A page past the last one fills no row, and the callback still
  // gets its number.
  page_ = std::max(1, page);
  for (const auto& b : blocks_) {
    b->empty = true;
    b->frame->hide();
  }
  for (int k = 0; k < perPage_; ++k) {
    // With 5 rows a page, page 2 starts at listing 5. On a short last page the remaining rows stay
    // hidden and marked empty.
    const std::size_t index = static_cast<std::size_t>(k + (page_ - 1) * perPage_);
    if (index >= listings_.size()) continue;
    const CopyListing& c = listings_[index];
    const auto& b = blocks_[static_cast<std::size_t>(k)];
    b->fillData("", "✨#" + copy_market::numberText(c.copyId), "Owned", c.owner.name,
                copy_market::numberText(c.listingPrice));
    b->frame->show();
  }
  stack();
  // Copied first, so the handler may replace onPaginationChange while it runs.
  if (auto callback = onPaginationChange) callback(page_, nbPages_);
}

void ItemCopyMarket::stack() {
  const double p = theme_->padding;
  const double w = secondaryMarketArea->Width();
  double widest = 0;
  for (const auto& b : blocks_) {
    // Clears the width forced by an earlier pass, so that the natural width is measured. Natural
    // widths of 60, 72 and 65 then all become 72, which lines up the buttons' left edges.
    b->buyBtn->setWidth(std::nullopt);
    if (!b->empty) widest = std::max(widest, b->buyBtn->Width());
  }
  double y = secondaryMarketArea->Height() - secondaryTitle->Height() - p;
  for (const auto& b : blocks_) {
    if (b->empty) continue;
    b->buyBtn->setWidth(widest);
    b->layout(w);
    y -= b->height();
    b->frame->setPos(0, y);
    y -= p / 2;
  }
}

}  // namespace oblar
