// The profile's rules (links, dates, coins, friends, arrangement, drag) and its facts panel.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "content/profile.hpp"
#include "core/api_url.hpp"
#include "core/time.hpp"
#include "platform/device_bridge.hpp"
#include "platform/platform.hpp"
#include "platform/text_label.hpp"
#include "platform/world.hpp"
#include "shell/shell_links.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

// Every key other than the first three falls through to github, including one that matches
// nothing. The result is a reference into this object, so a caller can write through it.
std::string& ProfileUserInfo::handle(std::string_view key) {
  if (key == "discord") return discord;
  if (key == "tiktok") return tiktok;
  if (key == "x") return x;
  return github;
}

namespace profile {

// An empty handle gives the bare icon, with no trailing space and no prefix.
std::string linkText(const SocialLink& link, std::string_view handle) {
  if (handle.empty()) return std::string(link.icon);
  return fmt::format("{} {}{}", link.icon, link.prefix, handle);
}

// Discord, like any other unlisted key, has no address here; the button built in setUserInfo
// copies that handle to the clipboard instead. The handle goes through pathSegment before it joins
// the base address, and the finished address must still pass isWebAddress.
std::optional<std::string> linkAddress(const ShellLinks& links, std::string_view key, std::string_view handle) {
  std::string url;
  if (key == "tiktok") {
    url = links.tiktokAddress + "/@" + pathSegment(handle);
  } else if (key == "x") {
    url = links.xAddress + "/" + pathSegment(handle);
  } else if (key == "github") {
    url = links.githubAddress + "/" + pathSegment(handle);
  } else {
    return std::nullopt;
  }
  if (!isWebAddress(url)) return std::nullopt;
  return url;
}

std::string joinDateText(const std::optional<std::string>& created) {
  if (!created) return "📰";
  auto t = iso8601ToTable(*created);
  if (!t) return "📰";
  std::int64_t month = 0;
  // The month comes as digits, so "03" goes 0, then 0 * 10 + 3 = 3, the number monthToString
  // takes.
  for (char c : t->month) month = month * 10 + (c - '0');
  auto name = monthToString(month);
  if (!name) return "📰";
  return fmt::format("📰 {} {}", *name, t->year);
}

// A failed request, a missing total and a non-finite one share the same warning text. The finite
// check must come before the cast, as converting NaN or infinity to an integer is undefined. A
// total of 12.7 shows as 12.
std::string coinText(bool failed, std::optional<double> total) {
  if (failed || !total || !std::isfinite(*total)) return "💰 ⚠️";
  return fmt::format("💰 {}", static_cast<long long>(std::floor(*total)));
}

// Both answers must be known before there is any label, so the button can't offer a request while
// one of them is outstanding. Being friends outranks a request already sent.
std::optional<std::string> friendButtonText(std::optional<bool> friends, std::optional<bool> requestSent) {
  if (!friends || !requestSent) return std::nullopt;
  if (*friends) return std::string(kFriends);
  if (*requestSent) return std::string(kRequestSent);
  return std::string(kAddFriend);
}

Vec2 panelRoom(double width, double height) {
  const bool wide = width > height;
  // A quarter of the longer side is set aside for the avatar, within its size limits. It is taken
  // from the width in a wide area and from the height otherwise, a square one included.
  const double room = std::max(AVATAR_MIN_SIZE, std::min(AVATAR_MAX_SIZE, 0.25 * (wide ? width : height)));
  return wide ? Vec2(width - room, height) : Vec2(width, height - room);
}

// Works out how large a square avatar fits beside the panel and how large above or below it, and
// takes the larger; a tie goes to side by side. In 800 by 600 with a 500 by 300 panel, and a
// maximum size that doesn't bind, both come to 300, so the total is 800 by 300.
Arrangement arrange(double width, double height, double panelWidth, double panelHeight) {
  const double side = std::min({width - panelWidth, height, AVATAR_MAX_SIZE});
  const double stacked = std::min({height - panelHeight, width, AVATAR_MAX_SIZE});
  if (side >= stacked) return {true, side, Vec2(panelWidth + side, std::max(panelHeight, side))};
  return {false, stacked, Vec2(std::max(panelWidth, stacked), panelHeight + stacked)};
}

// A lone "@" counts as empty, so clearing the name leaves no stray sign in the input. "bob"
// becomes "@bob", and text that already starts with "@" is unchanged.
std::string xInputText(std::string_view text) {
  if (text.empty()) return {};
  if (text == "@") return {};
  if (text.front() != '@') return "@" + std::string(text);
  return std::string(text);
}

// Undoes xInputText before a handle is stored: "@bob" gives "bob". Only one leading "@" is
// dropped, and only for "x".
std::string storedHandle(std::string_view key, std::string_view text) {
  if (key == "x" && !text.empty() && text.front() == '@') text.remove_prefix(1);
  return std::string(text);
}

// Horizontal movement turns the model without limit, while the tilt is clamped to kMaxPitch either
// way.
EulerRotation dragRotation(const EulerRotation& angles, double dx, double dy) {
  EulerRotation r = angles;
  r.y -= dx * kDragFactor;
  r.x = std::clamp(r.x + dy * kDragFactor, -kMaxPitch, kMaxPitch);
  return r;
}

}  // namespace profile

ProfileInfoNode::ProfileInfoNode(World& world, UIKitInstance& ui, const std::string& name) : world_(world) {
  const RgbaColor white = RgbaColor::white();
  p_ = world.require<UITheme>().current->padding;
  node_ = ui.createFrame();
  username = ui.createText(name, white, "big");
  bio = ui.createText("", white, "small");
  trophies = ui.createText("🏆 0", white);
  friends = ui.createText("🙂 0", white);
  joined = ui.createText("📰 ", white);
  for (const auto& t : {username, bio, trophies, friends, joined}) t->setParent(node_);
  for (std::size_t i = 0; i < links.size(); ++i) {
    links[i] = ui.createButton(std::string(profile::kSocialLinks[i].icon), ButtonConfig{.textSize = "small"});
    links[i]->setParent(node_);
    links[i]->hide();
  }
}

void ProfileInfoNode::setUserInfo(const ProfileUserInfo& info) {
  if (!node_ || node_->isRemoved()) return;
  friends->setText(fmt::format("🙂 {}", info.nbFriends));
  joined->setText(profile::joinDateText(info.created));
  bio->setText(info.bio);
  // handle() is not const, so the lookup needs a copy of the const argument.
  ProfileUserInfo copy = info;
  for (std::size_t i = 0; i < links.size(); ++i) {
    const auto& row = profile::kSocialLinks[i];
    const std::string handle = copy.handle(row.key);
    const auto& button = links[i];
    button->setText(profile::linkText(row, handle));
    if (handle.empty()) {
      button->hide();
      // The old handler is cleared too, so a hidden button keeps no action for a handle that is
      // gone.
      button->setOnRelease(nullptr);
      continue;
    }
    button->show();
    World& world = world_;
    const std::string key(row.key);
    // Key and handle are captured by value because the copy they come from ends with this call.
    button->setOnRelease([&world, key, handle] {
      auto& bridge = world.platform().deviceBridge();
      if (key == "discord") return bridge.copyToClipboard(handle);
      if (auto url = profile::linkAddress(world.require<ShellLinks>(), key, handle)) bridge.openLink(*url);
    });
  }
}

void ProfileInfoNode::refresh(double width, double) {
  if (!node_ || node_->isRemoved()) return;
  const double p = p_;
  const double w = std::min(profile::CONTENT_MAX_WIDTH, width);
  // The width limit must be set before any height is read, since wrapping decides how tall the bio
  // is.
  bio->label()->setMaxWidth(w);
  std::vector<std::shared_ptr<ButtonNode>> shown;
  for (const auto& b : links) {
    if (b->isVisible()) shown.push_back(b);
  }
  const bool hasBio = !bio->Text().empty();
  bio->toggle(hasBio);
  const double linkH = shown.empty() ? 0 : shown.front()->Height();
  // Two links to a row, rounded up: three visible links give (3 + 1) / 2 = 2 rows, the last
  // holding a single centred button.
  const std::size_t rows = (shown.size() + 1) / 2;
  const double factsH = std::max({trophies->Height(), friends->Height(), joined->Height()});
  double h = username->Height() + p + factsH;
  if (hasBio) h += bio->Height() + p;
  if (!shown.empty()) h += static_cast<double>(rows) * (linkH + p) + p;

  double widest = std::max(w, username->Width());
  // y walks down from the top edge: name, bio if present, link rows, then the facts. Each step
  // subtracts the item's height and a padding, so a change here must be matched in the sum for h
  // above.
  double y = h - username->Height();
  username->setPos(w / 2 - username->Width() / 2, y);
  if (hasBio) {
    y -= p + bio->Height();
    bio->setPos(w / 2 - bio->Width() / 2, y);
    widest = std::max(widest, bio->Width());
  }
  for (std::size_t r = 0; r < rows; ++r) {
    const auto& a = shown[2 * r];
    const auto b = 2 * r + 1 < shown.size() ? shown[2 * r + 1] : nullptr;
    const double rowW = a->Width() + (b ? p + b->Width() : 0);
    y -= linkH + p;
    const double x = w / 2 - rowW / 2;
    a->setPos(x, y);
    if (b) b->setPos(x + a->Width() + p, y);
    widest = std::max(widest, rowW);
  }
  y -= factsH + p;
  // Three facts have two gaps of 3 * p between them, hence 6 * p.
  const double factsW = trophies->Width() + friends->Width() + joined->Width() + 6 * p;
  double x = w / 2 - factsW / 2;
  for (const auto& t : {trophies, friends, joined}) {
    t->setPos(x, y + factsH / 2 - t->Height() / 2);
    x += t->Width() + 3 * p;
  }
  widest = std::max(widest, factsW);
  node_->setSize(Vec2(widest, h));
}

}  // namespace oblar
