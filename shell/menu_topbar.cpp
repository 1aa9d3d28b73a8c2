// The menu's top bar (main-menu button, profile with head, name and coins, friends, chat and
// the last chat lines), its bottom bar, and the filling of the top bar after sign-in.
#include <cmath>

#include <fmt/format.h>

#include "core/localevent.hpp"
#include "core/system_api.hpp"
#include "platform/device_bridge.hpp"
#include "platform/players.hpp"
#include "platform/screen.hpp"
#include "platform/world.hpp"
#include "play/avatar.hpp"
#include "play/ui_avatar.hpp"
#include "shell/chat.hpp"
#include "shell/menu.hpp"
#include "shell/shell_links.hpp"
#include "shell/system_notifications.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace menu {

// Rounds down and shows "…" for a missing or non-finite value: 12.9 and nothing give "🏆 12 💰 …".
// The finite test must precede the cast, because converting NaN or infinity to an integer is
// undefined.
std::string infoText(std::optional<double> xp, std::optional<double> coins) {
  auto shown = [](std::optional<double> v) {
    return v && std::isfinite(*v) ? fmt::format("{}", static_cast<long long>(std::floor(*v))) : std::string("…");
  };
  return fmt::format("🏆 {} 💰 {}", shown(xp), shown(coins));
}

}  // namespace menu

namespace {

// All three states get the same clear colour, so pressing or selecting the button never shows a
// background.
std::shared_ptr<ButtonNode> plainButton(UIKitInstance& ui, const std::string& label) {
  auto b = ui.createButton(label, ButtonConfig{.borders = false, .shadow = false});
  const RgbaColor clear(0, 0, 0, 0);
  b->setColor(clear);
  b->setColorPressed(clear);
  b->setColorSelected(clear);
  return b;
}

}  // namespace

void MenuModule::buildTopBar() {
  const RgbaColor white(255, 255, 255, 255);
  top_.bar = ui_.createFrame(RgbaColor(0, 0, 0, 0.7));
  top_.bar->setParent(background_);
  top_.oblarBtn = ui_.createButton("⎔");
  top_.oblarBtn->setColor(std::nullopt, RgbaColor(255, 255, 255, 254));
  top_.oblarBtn->setColorPressed(std::nullopt, RgbaColor(255, 255, 255, 254));
  top_.chatBtn = plainButton(ui_, "💬");
  top_.friendsBtn = plainButton(ui_, "💛");
  top_.profileFrame = ui_.createFrame();
  top_.avatar = ui_.createFrame();
  top_.username = ui_.createText("", white, "small");
  top_.info = ui_.createText(menu::infoText(xp_, coins_), white, "small");
  top_.chatMessages = ui_.createFrame();
  top_.chatMessages->setIsMask(true);
  for (const auto& n : {UINodePtr(top_.oblarBtn), UINodePtr(top_.chatBtn), UINodePtr(top_.friendsBtn),
                        UINodePtr(top_.profileFrame), UINodePtr(top_.chatMessages)}) {
    n->setParent(top_.bar);
  }
  // These three hang from the profile frame, so their positions are relative to it and they move
  // along with it.
  for (const auto& n : {top_.avatar, UINodePtr(top_.username), UINodePtr(top_.info)}) n->setParent(top_.profileFrame);
  for (int i = 0; i < 4; ++i) {
    auto line = ui_.createText("", RgbaColor(200, 200, 200, 255), "small");
    line->setParent(top_.chatMessages);
    top_.chatMessage.push_back(line);
  }

  top_.oblarBtn->setOnRelease([this] { showModal(ModalKeys::OBLAR_MENU); });
  top_.chatBtn->setOnRelease([this] { showModal(ModalKeys::CHAT); });
  top_.friendsBtn->setOnRelease([this] { showModal(ModalKeys::FRIENDS); });
  top_.profileFrame->setOnRelease([this] {
    // Without a profile link setting the tap ends in comingSoon and opens no modal.
    if (!world_.require<ShellLinks>().profile) return comingSoon();
    showModal(ModalKeys::PROFILE);
  });
  top_.bar->parentDidResize = [this](UINode&) { layoutTopBar(); };
  listeners_.push_back(
      bus_.Listen(std::string(chat::kReceivedEvent), [this](const Args& a) { receiveChatMessage(a); }));
}

void MenuModule::layoutTopBar() {
  // Sizing nodes can set off resize callbacks that lead back here; such a nested call returns at
  // once. The flag is cleared on the last line, so an early return added in between would block
  // every later layout.
  if (laying_) return;
  laying_ = true;
  const auto& s = world_.screen();
  const auto& inset = s.safeArea();
  const double p = world_.require<UITheme>().current->paddingTiny;
  auto& t = top_;
  // The content is as high as the taller of the menu button and the two text rows. With a 40
  // button, 16 high texts and padding 4, the rows need 36, so h is 40; a top inset of 20 then
  // makes the bar 68 high.
  const double h = std::max(t.oblarBtn->Height(), t.username->Height() + p + t.info->Height());
  t.bar->setSize(Vec2(s.width(), inset.top + 2 * p + h));
  t.bar->setPos(0, s.height() - t.bar->Height());
  // The part below the safe area. Everything is placed within it, so the inset at the top stays
  // empty.
  const double barH = t.bar->Height() - inset.top;
  t.oblarBtn->setPos(t.bar->Width() - inset.right - t.oblarBtn->Width() - p, p);
  t.avatar->setHeight(h);
  // The width is tested after setting the height, since the one may have changed the other.
  // Reading it back below makes the text follow the node's reported width.
  if (t.avatar->Width() != h) t.avatar->setWidth(h);
  const double aw = t.avatar->Width();
  t.profileFrame->setSize(Vec2(std::max(aw + p + t.username->Width(), aw + p + t.info->Width()), h));
  t.profileFrame->setPos(inset.left + p, barH * 0.5 - h * 0.5);
  t.avatar->setPos(0, 0);
  // The name sits above the middle and the info below it, p apart: for h 40, p 4 and an info
  // height of 16 they start at 22 and 2.
  t.username->setPos(aw + p, h * 0.5 + p * 0.5);
  t.info->setPos(aw + p, h * 0.5 - t.info->Height() - p * 0.5);
  // From here each item is placed from the position and width of the one before it, so the order
  // of these lines matters.
  t.friendsBtn->setPos(t.profileFrame->pos().x + t.profileFrame->Width() + p, barH * 0.5 - t.friendsBtn->Height() * 0.5);
  t.chatBtn->setPos(t.friendsBtn->pos().x + t.friendsBtn->Width() + p, barH * 0.5 - t.chatBtn->Height() * 0.5);
  const double cx = t.chatBtn->pos().x + t.chatBtn->Width() + p;
  // On a narrow screen the space left can be negative, for example 280 - 300 - 8 = -28, so it is
  // held at 0.
  t.chatMessages->setSize(Vec2(std::max(0.0, t.oblarBtn->pos().x - cx - 2 * p), std::max(0.0, barH - 2 * p)));
  t.chatMessages->setPos(cx, barH * 0.5 - t.chatMessages->Height() * 0.5);
  // Lines stack upward with the newest at the bottom. At 16 high and p 4 they start at 0, 18, 36
  // and 54, so the older ones can pass the top of the frame.
  double y = 0;
  for (const auto& line : t.chatMessage) {
    line->setPos(0, y);
    y += line->Height() + p * 0.5;
  }
  laying_ = false;
}

void MenuModule::buildBottomBar() {
  const auto facts = world_.platform().deviceBridge().facts();
  const RgbaColor black(0, 0, 0, 255);
  bottom_.bar = ui_.createFrame(RgbaColor(255, 255, 255, 0.4));
  bottom_.bar->setParent(background_);
  bottom_.appVersion =
      ui_.createText("OBLAR - " + facts.appVersion + " (alpha) #" + facts.buildNumber, black, "small");
  bottom_.notice = ui_.createText("© Oblar makers - " + world_.require<ShellLinks>().makerSite, black, "small");
  bottom_.appVersion->setParent(bottom_.bar);
  bottom_.notice->setParent(bottom_.bar);
  bottom_.bar->parentDidResize = [this](UINode&) { layoutBottomBar(); };
}

void MenuModule::layoutBottomBar() {
  const auto& s = world_.screen();
  const auto& inset = s.safeArea();
  const double p = world_.require<UITheme>().current->padding;
  auto& b = bottom_;
  // The bar reaches down under the bottom inset while its texts stay above it. An inset of 20,
  // text 16 and padding 10 give a height of 56 with the text at 30.
  b.bar->setSize(Vec2(s.width(), inset.bottom + b.appVersion->Height() + 2 * p));
  b.bar->setPos(0, 0);
  b.appVersion->setPos(inset.left + p, inset.bottom + p);
  b.notice->setPos(s.width() - inset.right - b.notice->Width() - p, inset.bottom + p);
}

// buildTopBar only hooks the layout to resizes and places nothing itself, so showing the bar also
// lays it out.
void MenuModule::showTopBar() {
  top_.bar->show();
  layoutTopBar();
}
void MenuModule::hideTopBar() { top_.bar->hide(); }
void MenuModule::showBottomBar() {
  bottom_.bar->show();
  layoutBottomBar();
}
void MenuModule::hideBottomBar() { bottom_.bar->hide(); }

// Changes the text alone. Its width feeds the profile frame, so callers follow this with
// layoutTopBar.
void MenuModule::writeInfo() { top_.info->setText(menu::infoText(xp_, coins_)); }

void MenuModule::receiveChatMessage(const Args& args) {
  auto info = args.empty() ? nullptr : args[0].asObjectOf<MsgInfo>();
  // A missing argument or one that isn't a MsgInfo leaves the lines as they are.
  if (!info) return;
  auto& lines = top_.chatMessage;
  for (std::size_t i = lines.size() - 1; i > 0; --i) lines[i]->setText(lines[i - 1]->Text());
  // A message with no sender, or one whose name is empty, is shown without the "name: " prefix.
  const bool named = info->sender && !info->sender->username.empty();
  lines[0]->setText(named ? info->sender->username + ": " + info->message : info->message);
  layoutTopBar();
}

void MenuModule::fillTopBar() {
  const auto& local = world_.require<Players>().localPlayer();
  top_.username->setText(local ? local->username() : "...");
  // The balance arrives later and redraws the info itself; until then the bar shows 0 for xp_ and
  // whatever coins_ already holds.
  askBalance();
  xp_ = 0;
  writeInfo();
  layoutTopBar();
  putHead(false);
  notificationTimer_ = world_.timers().after(kNotificationDelay, [this] { askNotifications(); });
}

void MenuModule::askBalance() {
  std::weak_ptr<bool> alive = alive_;
  world_.require<SystemApi>(access_).getBalance([this, alive](std::optional<ApiError> err,
                                                                              std::optional<BalanceRecord> balance) {
    // Any failed, absent or non-finite balance keeps the coins shown before, with no message to
    // the user.
    if (alive.expired() || err || !balance || !balance->total || !std::isfinite(*balance->total)) return;
    coins_ = balance->total;
    writeInfo();
    layoutTopBar();
  });
}

void MenuModule::putHead(bool ignoreCache) {
  const auto& local = world_.require<Players>().localPlayer();
  const std::string username = local ? local->username() : "";
  // The old node leaves the bar before top_.avatar is replaced, as the pointer to it is lost then.
  // On the first call that node is the empty frame from buildTopBar.
  top_.avatar->remove();
  top_.head = world_.require<UIAvatar>().getHead(username, top_.oblarBtn->Height(), &ui_,
                                                 HeadConfig{.ignoreCache = ignoreCache});
  // top_.head is kept beside its node because avatarUpdate reaches the head's shape through it.
  // The new node has no place yet, hence the layout at the end.
  top_.avatar = top_.head->node();
  top_.avatar->setParent(top_.profileFrame);
  layoutTopBar();
}

void MenuModule::avatarUpdate(const Args& args) {
  if (args.empty()) return;
  const AvatarUpdate update = AvatarUpdate::fromValue(args[0]);
  // Colours wait for the head's shape.
  const auto& shown = top_.head ? top_.head->head() : nullptr;
  if (auto shape = shown ? shown->shape() : nullptr) {
    auto& avatar = world_.require<AvatarModule>();
    // Each part of the update is optional. The separate nose and mouth colours are applied after
    // the skin set, which carries its own, so they come last when both are given.
    if (const auto& s = update.skinColors) avatar.setHeadColors(*shape, s->skin1, s->skin2, s->nose, s->mouth);
    if (update.eyesColor) avatar.setEyesColor(*shape, update.eyesColor);
    if (update.noseColor) avatar.setNoseColor(*shape, update.noseColor);
    if (update.mouthColor) avatar.setMouthColor(*shape, update.mouthColor);
  }
  // A changed outfit needs a new head, asked for past the cache; changed colours alone are put on
  // the present one.
  if (update.outfit) putHead(true);
}

void MenuModule::askNotifications() {
  std::weak_ptr<bool> alive = alive_;
  // The alert appears only if the request calls back, and its two buttons pass the answer on
  // through the functions received.
  world_.require<SystemNotifications>(access_).request(
      [this, alive](std::function<void()> yes, std::function<void()> later) {
        if (alive.expired()) return;
        AlertConfig config;
        config.message = std::string(kNotificationMessage);
        config.positiveLabel = "Yes";
        config.positiveCallback = std::move(yes);
        config.neutralLabel = "Later";
        config.neutralCallback = std::move(later);
        showAlert(config);
      });
}

}  // namespace oblar
