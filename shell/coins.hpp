// The coin balance content: the signed-in user's balance of "Dravit" beside a spinning coin,
// and a history frame that lists nothing yet.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/modal.hpp"

namespace oblar {

class World;

namespace coins {

inline constexpr std::string_view kCoinItem = "oswinde.coin";
inline constexpr double kSpinSpeed = 2;  // radians a second about the vertical axis
inline constexpr double kMaxWidth = 500;
inline constexpr double kHistoryHeight = 100;

// What the amount shows for an answer: the total rounded down, or "…" for a failed or
// non-finite one (a number of zero would read as an empty balance).
std::string amountText(bool failed, std::optional<double> total);

}  // namespace coins

class CoinsContent : public ModalContent {
 public:
  std::shared_ptr<FrameNode> balanceFrame, historyFrame;
  std::shared_ptr<TextNode> balanceTitle, amount, historyTitle;
  // Null when the app has no coin shape.
  std::shared_ptr<ShapeNode> coin;
  std::shared_ptr<ButtonNode> showMore;

  // Sizes and places the frames for an offered width; gives the ideal size.
  Vec2 layout(double offeredWidth);

 private:
  friend class CoinsModule;
  double padding_ = 6;
};

struct CoinsConfig {
  // The shared instance when null.
  UIKitInstance* uikit = nullptr;
};

class CoinsModule {
 public:
  static constexpr std::string_view kName = "coins";

  explicit CoinsModule(World& world);

  // Sends the balance request at once; an answer after the content closed changes nothing.
  std::shared_ptr<CoinsContent> createModalContent(const CoinsConfig& config = {});

 private:
  World& world_;
};

}  // namespace oblar
