/*
 * Builds the settings content and the confirmations it pushes, and connects their buttons to the
 * device bridge and the accounts service. createModalContent() collects rows in display order,
 * then parents their elements to one frame; layout() measures and places those same rows when the
 * content's size is asked for. The setting buttons write through the bridge with the module's
 * system access, then read the value back to update their text. Handlers hold the content and
 * labels weakly, while the UI instance and the access object they refer to must outlive them.
 */
#include "shell/settings.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "platform/accounts.hpp"
#include "platform/device_bridge.hpp"
#include "platform/world.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace settings {

// Each direction checks the bound it moves towards: 2.95 with +1 gives 3.0, and 0.15 with -1 gives
// 0.1. A direction of 0 counts as a step up.
double stepSensitivity(double value, int direction) {
  return direction < 0 ? std::max(value - kStep, kMinSensitivity) : std::min(value + kStep, kMaxSensitivity);
}

// The label rounds to one decimal although the value itself is not rounded, so 1.04 reads as 1.0.
std::string sensitivityLabel(std::string_view name, double value) { return fmt::format("{}: {:.1f} ", name, value); }

}  // namespace settings

namespace {

// Shows the current tier against the highest one: tier 2 with a highest of 4 reads "Render
// Quality: 2/4 ".
std::string qualityLabel(const DeviceBridge& d) {
  return fmt::format("Render Quality: {}/{} ", d.renderQualityTier(), d.renderQualityRange().highest);
}

// The text gives the current state, not what a press will do.
void showToggle(ButtonNode& b, bool on, const Theme& theme) {
  b.setText(on ? "ON" : "OFF");
  b.setColor(on ? theme.colorPositive : theme.colorNegative);
}

}  // namespace

SettingsConfig SettingsConfig::merge(const Value& table, UIKitInstance* uikit) {
  if (!table.isNil() && !table.isTable()) throw ScriptError("setting:create(<config>): config should be a table");
  SettingsConfig c;
  c.uikit = uikit;
  // The test is for the presence of a boolean, not for its value, so an explicit false is copied
  // too.
  if (auto b = table.get("clearCache").asBool()) c.clearCache = *b;
  if (auto b = table.get("logout").asBool()) c.logout = *b;
  return c;
}

SettingsModule::SettingsModule(World& world, const SystemAccess& access) : world_(world), access_(access) {
  // The access is checked when the module is built; the handlers later pass the same object along
  // with their writes.
  world.platform().checkSystemAccess(access, "settings");
}

Vec2 SettingsContent::layout() {
  // Without a live node there is nothing to measure, and the size returned is zero.
  UIKitInstance* ui = node && !node->isRemoved() ? node->instance() : nullptr;
  if (!ui) return {};
  const double p = padding_;
  // A temporary button measures the widths. Toggles get the width of "OFF" plus two paddings
  // whatever they show, so a press does not shift the row; the minus and plus buttons share the
  // width of "➕" plus one padding.
  auto probe = ui->createButton("OFF");
  const double toggleW = probe->Width() + 2 * p;
  probe->setText("➕");
  const double smallW = probe->Width() + p;
  probe->remove();
  for (const auto& t : {hapticToggle, fullscreenToggle}) {
    // A toggle is null on devices that do not get its row, while createModalContent() creates the
    // six buttons below in every case.
    if (t) t->setWidth(toggleW);
  }
  for (const auto& b : {sensitivityMinus, sensitivityPlus, zoomMinus, zoomPlus, qualityMinus, qualityPlus}) {
    b->setWidth(smallW);
  }
  // First pass: a row is as wide as its elements plus one padding between neighbours, and as high
  // as its tallest element. Widths of 100, 30 and 30 with padding 6 give 172.
  std::vector<Vec2> sizes;
  double width = 0, height = 0;
  for (const auto& row : rows) {
    Vec2 size;
    for (std::size_t i = 0; i < row.elements.size(); ++i) {
      size.x += row.elements[i]->Width() + (i ? p : 0);
      size.y = std::max(size.y, row.elements[i]->Height());
    }
    width = std::max(width, size.x);
    height += size.y + (sizes.empty() ? 0 : p);
    sizes.push_back(size);
  }
  width += 2 * p;
  height += 2 * p;
  node->setSize(Vec2(width, height));
  // Second pass, from the top down, as y grows upwards. With padding 6 and rows 20 and 30 high,
  // the content is 68 high: the cursor starts at 62, the first middle is 52, the cursor drops to
  // 36 and the second middle is 21, which leaves 6 below.
  double cursor = height - p;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const double middle = cursor - sizes[r].y / 2;
    double x = (width - sizes[r].x) / 2;
    for (const auto& e : rows[r].elements) {
      e->setPos(x, middle - e->Height() / 2);
      x += e->Width() + p;
    }
    cursor -= sizes[r].y + p;
  }
  return {width, height};
}

std::shared_ptr<SettingsContent> SettingsModule::createModalContent(const SettingsConfig& config) {
  UIKitInstance& ui = config.uikit ? *config.uikit : world_.require<UIKit>().sharedUI();
  const auto theme = world_.require<UITheme>().current;
  const auto& facts = world_.platform().deviceBridge().facts();
  // The content must be owned by a shared_ptr before addQualityRow() runs, because that method
  // calls shared_from_this() on it.
  auto c = std::make_shared<SettingsContent>();
  c->title = "Settings";
  c->icon = "⚙️";
  c->padding_ = theme->padding;
  c->node = ui.createFrame();
  addSensitivityRow(*c, ui, false);
  addSensitivityRow(*c, ui, true);
  addQualityRow(*c, ui);
  if (facts.isMobile) c->hapticToggle = addToggle(*c, ui, "Haptic Feedback:", true);
  if (facts.operatingSystem == "Windows") c->fullscreenToggle = addToggle(*c, ui, "Fullscreen:", false);
  // Weak, because the content owns the buttons and the buttons own these handlers; a strong
  // pointer would keep the content alive for good.
  std::weak_ptr<SettingsContent> weak = c;
  if (config.clearCache) {
    c->clearCacheButton = ui.createButton("Clear cache");
    c->clearCacheButton->setOnRelease([this, weak, &ui] { confirmClearCache(weak, ui); });
    c->rows.push_back({{c->clearCacheButton}});
  }
  if (config.logout) {
    c->logoutButton = ui.createButton("Logout");
    c->logoutButton->setColor(theme->colorNegative);
    c->logoutButton->setOnRelease([this, weak, &ui] { confirmLogout(weak, ui); });
    c->rows.push_back({{c->logoutButton}});
  }
  for (const auto& row : c->rows) {
    for (const auto& e : row.elements) e->setParent(c->node);
  }
  // The size offered is ignored: each request lays the rows out again and reports what they need.
  c->idealReducedContentSize = [weak](UINode&, double, double) -> std::optional<Vec2> {
    auto content = weak.lock();
    return content ? std::optional<Vec2>(content->layout()) : std::nullopt;
  };
  return c;
}

void SettingsModule::addSensitivityRow(SettingsContent& c, UIKitInstance& ui, bool zoom) {
  DeviceBridge& device = world_.platform().deviceBridge();
  const std::string name = zoom ? "Zoom sensitivity" : "Sensitivity";
  auto read = [&device, zoom] { return zoom ? device.zoomSensitivity() : device.pointerSensitivity(); };
  auto label = ui.createText(settings::sensitivityLabel(name, read()), RgbaColor(255, 255, 255, 255));
  auto minus = ui.createButton("➖");
  auto plus = ui.createButton("➕");
  std::weak_ptr<TextNode> weakLabel = label;
  const SystemAccess& access = access_;
  for (auto& [button, direction] : {std::pair{minus, -1}, std::pair{plus, 1}}) {
    button->setOnRelease([&device, &access, read, zoom, direction, name, weakLabel] {
      // Reads the device at press time, not a captured number, so successive presses add up and
      // changes made elsewhere count.
      const double value = settings::stepSensitivity(read(), direction);
      zoom ? device.setZoomSensitivity(access, value) : device.setPointerSensitivity(access, value);
      if (auto l = weakLabel.lock(); l && !l->isRemoved()) l->setText(settings::sensitivityLabel(name, read()));
    });
  }
  (zoom ? c.zoomLabel : c.sensitivityLabel) = label;
  (zoom ? c.zoomMinus : c.sensitivityMinus) = minus;
  (zoom ? c.zoomPlus : c.sensitivityPlus) = plus;
  c.rows.push_back({{label, minus, plus}});
}

void SettingsModule::addQualityRow(SettingsContent& c, UIKitInstance& ui) {
  DeviceBridge& device = world_.platform().deviceBridge();
  auto label = ui.createText(qualityLabel(device), RgbaColor(255, 255, 255, 255));
  auto minus = ui.createButton("➖");
  auto plus = ui.createButton("➕");
  std::weak_ptr<TextNode> weakLabel = label;
  std::weak_ptr<ModalContent> weakContent = std::static_pointer_cast<ModalContent>(c.shared_from_this());
  const SystemAccess& access = access_;
  for (auto& [button, direction] : {std::pair{minus, -1}, std::pair{plus, 1}}) {
    button->setOnRelease([&device, &access, direction, weakLabel, weakContent] {
      const auto& range = device.renderQualityRange();
      const int tier = device.renderQualityTier();
      device.setRenderQualityTier(access, direction < 0 ? std::max(tier - 1, range.lowest)
                                                        : std::min(tier + 1, range.highest));
      if (auto l = weakLabel.lock(); l && !l->isRemoved()) l->setText(qualityLabel(device));
      // A new tier may change the label's width, so the window is asked to refresh, provided this
      // content is the active one.
      if (auto content = weakContent.lock()) {
        if (auto w = content->getModalIfContentIsActive()) w->refreshContent();
      }
    });
    // Without an available range the buttons are disabled but still exist, as layout() sets their
    // width without a null test.
    if (!device.renderQualityRange().available) button->disable();
  }
  c.qualityLabel = label;
  c.qualityMinus = minus;
  c.qualityPlus = plus;
  c.rows.push_back({{label, minus, plus}});
}

std::shared_ptr<ButtonNode> SettingsModule::addToggle(SettingsContent& c, UIKitInstance& ui, const std::string& text,
                                                      bool haptic) {
  DeviceBridge& device = world_.platform().deviceBridge();
  const auto theme = world_.require<UITheme>().current;
  auto label = ui.createText(text, RgbaColor(255, 255, 255, 255));
  auto toggle = ui.createButton("OFF");
  auto read = [&device, haptic] { return haptic ? device.hapticFeedbackEnabled() : device.fullscreen(); };
  showToggle(*toggle, read(), *theme);
  const SystemAccess& access = access_;
  toggle->setOnRelease([&device, &access, read, haptic, theme](UINode& self) {
    // Writes the opposite of the device's present state, then shows what the device reports, so a
    // change that did not take effect is not displayed as done.
    haptic ? device.setHapticFeedbackEnabled(access, !read()) : device.setFullscreen(access, !read());
    showToggle(static_cast<ButtonNode&>(self), read(), *theme);
  });
  c.rows.push_back({{label, toggle}});
  return toggle;
}

std::shared_ptr<SettingsConfirmation> SettingsModule::confirmation(UIKitInstance& ui, const std::string& text,
                                                                   const std::string& button) {
  const double p = world_.require<UITheme>().current->padding;
  auto c = std::make_shared<SettingsConfirmation>();
  c->title = "Settings";
  c->icon = "⚙️";
  c->node = ui.createFrame();
  c->text = ui.createText(text, RgbaColor(255, 255, 255, 255));
  // The width limit is set before the node is told of the resize, so that the size used below is
  // that of the wrapped text.
  c->text->label()->setMaxWidth(300);
  c->text->contentDidResizeWrapper();
  c->text->setParent(c->node);
  c->text->setPos(p, p);
  c->button = ui.createButton(button);
  c->setBottomCenter({c->button});
  std::weak_ptr<TextNode> weakText = c->text;
  // Leaves a padding on every side: a text of 300 by 40 with padding 6 asks for 312 by 52, with
  // the text at (6, 6).
  c->idealReducedContentSize = [weakText, p](UINode&, double, double) -> std::optional<Vec2> {
    auto t = weakText.lock();
    if (!t || t->isRemoved()) return std::nullopt;
    return t->size() + Vec2(2 * p, 2 * p);
  };
  return c;
}

void SettingsModule::confirmClearCache(const std::weak_ptr<SettingsContent>& from, UIKitInstance& ui) {
  auto settings = from.lock();
  if (!settings) return;
  auto c = confirmation(ui, "⚠️ Clearing all cached data from visited experiences, are you sure about this?",
                        "Yes, delete cache! 💀");
  std::weak_ptr<SettingsConfirmation> weak = c;
  c->button->setOnRelease([this, weak, &ui] {
    auto content = weak.lock();
    if (!content) return;
    world_.platform().deviceBridge().clearVisitedWorldsCache(access_);
    // The text takes the button's place in the bottom bar, so the same press is not offered twice.
    // The button is released last because this handler belongs to it and may be destroyed with it.
    content->setBottomCenter({ui.createText("✅ Done!", RgbaColor(255, 255, 255, 255))});
    content->button.reset();
  });
  settings->push(c);
}

void SettingsModule::confirmLogout(const std::weak_ptr<SettingsContent>& from, UIKitInstance& ui) {
  auto settings = from.lock();
  if (!settings) return;
  auto c = confirmation(ui, "Are you sure you want to logout now?", "Yes! 🙂");
  std::weak_ptr<SettingsConfirmation> weak = c;
  c->button->setOnRelease([this, weak] {
    // The window is closed if it still shows this content; the logout goes ahead either way.
    if (auto content = weak.lock()) {
      if (auto w = content->getModalIfContentIsActive()) w->close();
    }
    world_.platform().accounts().logoutAndExit(access_);
  });
  settings->push(c);
}

}  // namespace oblar
