/*
 * Builds the content of the balance window and fills in the amount later. createModalContent makes
 * the nodes, parents them and sends the balance request, whose answer replaces the initial "0"
 * with the text from amountText. Sizes and positions are set apart from that, when the
 * idealReducedContentSize callback runs layout with the offered width. Both callbacks hold weak
 * pointers, so neither keeps a closed window's nodes alive.
 */
#include "shell/coins.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/api.hpp"
#include "platform/item_store.hpp"
#include "platform/world.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace coins {

std::string amountText(bool failed, std::optional<double> total) {
  // The finite check must come before the cast, because converting NaN or infinity to an integer
  // is undefined. A total of 12.7 shows as "12".
  if (failed || !total || !std::isfinite(*total)) return "…";
  return fmt::format("{}", static_cast<long long>(std::floor(*total)));
}

}  // namespace coins

CoinsModule::CoinsModule(World& world) : world_(world) {}

Vec2 CoinsContent::layout(double offeredWidth) {
  // The callback may run before the frames exist or after they are removed; the size is then a
  // default Vec2.
  if (!balanceFrame || balanceFrame->isRemoved()) return {};
  const double p = padding_;
  const double w = std::min(offeredWidth, coins::kMaxWidth);
  const double balanceH = 5 * balanceTitle->Height();
  historyFrame->setSize(Vec2(w, coins::kHistoryHeight));
  historyFrame->setPos(0, p);
  historyTitle->setPos(p, coins::kHistoryHeight - p - historyTitle->Height());
  showMore->setPos(w - showMore->Width() - p, p);
  balanceFrame->setSize(Vec2(w, balanceH));
  // Positions build upward from the bottom: padding, history, padding, balance. With a padding of
  // 6 the balance frame starts at 6 + 100 + 6 = 112, and the height returned is 112 + balanceH.
  balanceFrame->setPos(0, historyFrame->pos().y + coins::kHistoryHeight + p);
  balanceTitle->setPos(p, balanceH - p - balanceTitle->Height());
  const double side = 0.7 * balanceH;
  const double coinY = balanceH / 2 - side / 2;
  const double amountX = w / 2 + 2 * p;
  if (coin) {
    // The coin ends at the middle of the frame and the amount starts 2 * p to the right of it, so
    // a wider amount grows away from the coin.
    coin->setSize(side);
    coin->setPos(w / 2 - side, coinY);
  }
  amount->setPos(amountX, balanceH / 2 - amount->Height() / 2);
  return {w, balanceFrame->pos().y + balanceH};
}

std::shared_ptr<CoinsContent> CoinsModule::createModalContent(const CoinsConfig& config) {
  UIKitInstance& ui = config.uikit ? *config.uikit : world_.require<UIKit>().sharedUI();
  const auto theme = world_.require<UITheme>().current;
  const RgbaColor white(255, 255, 255, 255);
  auto c = std::make_shared<CoinsContent>();
  c->title = "Dravit";
  c->icon = "💰";
  c->closeButton = true;
  c->padding_ = theme->padding;
  c->node = ui.createFrame();
  c->balanceFrame = ui.createFrame(theme->gridCellColor);
  c->historyFrame = ui.createFrame(theme->gridCellColor);
  c->balanceTitle = ui.createText("Balance", white);
  c->amount = ui.createText("0", white, "big");
  c->historyTitle = ui.createText("History", white);
  c->showMore = ui.createButton("Show more >", ButtonConfig{.textSize = "small"});
  c->showMore->disable();
  if (auto shape = world_.platform().appBundle().loadShape(coins::kCoinItem)) {
    c->coin = ui.createShape(shape, ShapeNodeConfig{.spherized = true});
    if (const auto& pivot = c->coin->pivot()) {
      pivot->setTick([](SceneObject& self, double dt) {
        auto r = self.localRotation();
        // fmod keeps the angle under a full turn however long the window stays open. At 2 radians
        // a second a turn takes about 3.14 seconds.
        r.y = std::fmod(r.y + coins::kSpinSpeed * dt, 2 * M_PI);
        self.setLocalRotation(r);
      });
    }
  }
  c->balanceFrame->setParent(c->node);
  c->historyFrame->setParent(c->node);
  c->balanceTitle->setParent(c->balanceFrame);
  if (c->coin) c->coin->setParent(c->balanceFrame);
  c->amount->setParent(c->balanceFrame);
  c->historyTitle->setParent(c->historyFrame);
  c->showMore->setParent(c->historyFrame);
  // The callback is stored in the content itself, so a shared pointer here would form a cycle and
  // the content would never be freed.
  std::weak_ptr<CoinsContent> weak = c;
  c->idealReducedContentSize = [weak](UINode&, double width, double) -> std::optional<Vec2> {
    auto content = weak.lock();
    return content ? std::optional<Vec2>(content->layout(width)) : std::nullopt;
  };
  std::weak_ptr<TextNode> amount = c->amount;
  world_.require<Api>().getBalance([amount](std::optional<ApiError> err, std::optional<BalanceRecord> balance) {
    auto a = amount.lock();
    if (!a || a->isRemoved()) return;
    // An answer without a record or without a total becomes "…", like an error.
    a->setText(coins::amountText(err.has_value(), balance ? balance->total : std::nullopt));
  });
  return c;
}

}  // namespace oblar
