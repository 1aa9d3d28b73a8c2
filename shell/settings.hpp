// The settings content: pointer and zoom sensitivity, render quality, haptic feedback (mobile
// devices), fullscreen (Windows), and the optional Clear cache and Logout rows, each asking
// for a confirmation first. Settings live in the device bridge; the content reads them when
// it is built and after each of its own presses.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/value.hpp"
#include "ui/modal.hpp"

namespace oblar {

class SystemAccess;
class World;

struct SettingsConfig {
  bool clearCache = false;
  bool logout = false;
  // The shared instance when null.
  UIKitInstance* uikit = nullptr;

  // A script's table over the defaults: a key whose value has another type is ignored.
  // Raises "setting:create(<config>): config should be a table" for a value that is neither
  // absent nor a table.
  static SettingsConfig merge(const Value& table, UIKitInstance* uikit = nullptr);
};

namespace settings {

inline constexpr double kStep = 0.1;
inline constexpr double kMinSensitivity = 0.1;
inline constexpr double kMaxSensitivity = 3.0;

// One press of "➖" (-1) or "➕" (+1) on a sensitivity, kept unrounded.
double stepSensitivity(double value, int direction);
// "Sensitivity: %.1f " and its kin.
std::string sensitivityLabel(std::string_view name, double value);

}  // namespace settings

class SettingsContent : public ModalContent {
 public:
  struct Row {
    std::vector<UINodePtr> elements;
  };
  // The rows in display order.
  std::vector<Row> rows;
  std::shared_ptr<TextNode> sensitivityLabel, zoomLabel, qualityLabel;
  std::shared_ptr<ButtonNode> sensitivityMinus, sensitivityPlus, zoomMinus, zoomPlus, qualityMinus, qualityPlus;
  // Null when the row is not shown.
  std::shared_ptr<ButtonNode> hapticToggle, fullscreenToggle, clearCacheButton, logoutButton;

  // Sizes the node and places the rows; gives the content's size.
  Vec2 layout();

 private:
  friend class SettingsModule;
  double padding_ = 6;
};

// A confirmation pushed by Clear cache or Logout: a text and one button in the bottom bar.
class SettingsConfirmation : public ModalContent {
 public:
  std::shared_ptr<TextNode> text;
  std::shared_ptr<ButtonNode> button;
};

class SettingsModule {
 public:
  static constexpr std::string_view kName = "settings";

  SettingsModule(World& world, const SystemAccess& access);

  std::shared_ptr<SettingsContent> createModalContent(const SettingsConfig& config = {});
  std::shared_ptr<SettingsContent> createModalContent(const Value& config) {
    return createModalContent(SettingsConfig::merge(config));
  }

 private:
  void addSensitivityRow(SettingsContent& c, UIKitInstance& ui, bool zoom);
  void addQualityRow(SettingsContent& c, UIKitInstance& ui);
  std::shared_ptr<ButtonNode> addToggle(SettingsContent& c, UIKitInstance& ui, const std::string& label, bool haptic);
  std::shared_ptr<SettingsConfirmation> confirmation(UIKitInstance& ui, const std::string& text,
                                                     const std::string& button);
  void confirmClearCache(const std::weak_ptr<SettingsContent>& from, UIKitInstance& ui);
  void confirmLogout(const std::weak_ptr<SettingsContent>& from, UIKitInstance& ui);

  World& world_;
  const SystemAccess& access_;
};

}  // namespace oblar
