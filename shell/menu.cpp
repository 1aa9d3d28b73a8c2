/*
 * Hosts one main window, one alert and one loading window on two dimming layers, and tells
 * subscribers when the menu becomes active or stops being so. The privileged Menu methods check
 * the caller's system interface, then hand the work to MenuModule. An open dialog sits in a
 * member, which its didClose handler clears; triggerCallbacks then compares the members with the
 * last reported state, so it has to run after they change. The constructor builds layers and bars
 * before it registers the menu and listens on the bus.
 */
#include "shell/menu.hpp"

#include <algorithm>

#include "core/ease.hpp"
#include "core/localevent.hpp"
#include "core/system_api.hpp"
#include "platform/accounts.hpp"
#include "platform/device_bridge.hpp"
#include "platform/screen.hpp"
#include "platform/world.hpp"
#include "play/avatar.hpp"
#include "play/ui_avatar.hpp"
#include "shell/chat.hpp"
#include "shell/friends.hpp"
#include "shell/menu_startup.hpp"
#include "shell/settings.hpp"
#include "shell/shell_links.hpp"
#include "shell/system_notifications.hpp"
#include "ui/alert.hpp"
#include "ui/loading_modal.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

using Name = LocalEvent::Name;

// A layer's colour as an easable field, so the fade can be eased and cancelled.
struct MenuModule::Layer : FieldAccess {
  // Held weakly, so a fade still running does not keep a removed node alive.
  std::weak_ptr<UINode> node;
  std::optional<Value> getField(std::string_view name) const override {
    auto n = node.lock();
    if (name != "Color" || !n || n->isRemoved()) return std::nullopt;
    auto c = n->Color();
    return c ? std::optional<Value>(Value(*c)) : std::nullopt;
  }
  bool setField(std::string_view name, const Value& value) override {
    auto n = node.lock();
    auto c = value.asColor();
    if (name != "Color" || !n || n->isRemoved() || !c) return false;
    n->setColor(*c);
    return true;
  }
};

// Menu

void Menu::AddDidBecomeActiveCallback(ActiveCallback callback) {
  module_.addCallback(module_.didBecomeActiveCallbacks_, std::move(callback));
}
void Menu::RemoveDidBecomeActiveCallback(const ActiveCallback& callback) {
  std::erase(module_.didBecomeActiveCallbacks_, callback);
}
void Menu::AddDidResignActiveCallback(ActiveCallback callback) {
  module_.addCallback(module_.didResignActiveCallbacks_, std::move(callback));
}
void Menu::RemoveDidResignActiveCallback(const ActiveCallback& callback) {
  std::erase(module_.didResignActiveCallbacks_, callback);
}
// Wrapping gives the function a new pointer, and the callback lists compare pointers. The same
// function added twice therefore runs twice, and as the pointer is not handed back, the entry
// cannot be removed later.
void Menu::AddDidBecomeActiveCallback(Callback callback) {
  if (callback) AddDidBecomeActiveCallback(std::make_shared<const std::function<void()>>(std::move(callback)));
}
void Menu::AddDidResignActiveCallback(Callback callback) {
  if (callback) AddDidResignActiveCallback(std::make_shared<const std::function<void()>>(std::move(callback)));
}

bool Menu::IsActive() const { return module_.isActive(); }

void Menu::Show() {
  if (!module_.world_.platform().accounts().isAuthenticated()) return;
  if (!module_.top_.bar->isVisible()) module_.showTopBar();
  module_.top_.oblarBtn->release();
}

void Menu::OnAuthComplete(std::function<void()> callback) {
  if (!callback) return;
  if (module_.world_.platform().accounts().isAuthenticated()) {
    callback();
    return;
  }
  module_.authCallbacks_.push_back(std::move(callback));
}

// The link opens only from the positive button's callback. If another alert is already up,
// showAlert just bounces that one and this question is dropped.
void Menu::openURLWarning(const std::string& url, const SystemAccess& system) {
  module_.checkAccess(system, "menu.openURLWarning requires System privileges");
  World& world = module_.world_;
  AlertConfig config;
  config.message = "Taking you to " + url + ". Are you sure you want to go there?";
  config.negativeLabel = "No";
  // showAlert leaves out a button whose function is empty, so a callback that does nothing is
  // given to get the No button.
  config.negativeCallback = [] {};
  config.positiveLabel = "OK";
  config.positiveCallback = [&world, url] { world.platform().deviceBridge().openLink(url); };
  module_.showAlert(config);
}

void Menu::loading(const std::optional<std::string>& message, const SystemAccess& system) {
  module_.checkAccess(system, "menu:loading requires System privileges");
  if (!message) throw ScriptError("menu:loading(message, system) expects message to be a string");
  module_.showLoading(*message);
}

void Menu::ShowAlert(const AlertConfig& config, const SystemAccess& system) {
  module_.checkAccess(system, "menu:ShowAlert requires System privileges");
  module_.showAlert(config);
}

double Menu::Height() const { return module_.top_.bar->Height(); }

// AvatarUpdate

AvatarUpdate AvatarUpdate::fromValue(const Value& v) {
  AvatarUpdate u;
  const Value skin = v.get("skinColors");
  auto s1 = skin.get("skin1").asColor(), s2 = skin.get("skin2").asColor();
  auto nose = skin.get("nose").asColor(), mouth = skin.get("mouth").asColor();
  // The four skin colours count together: if one is missing or not a colour, the whole set stays
  // empty and the others are dropped.
  if (s1 && s2 && nose && mouth) u.skinColors = SkinColorSet{*s1, *s2, *nose, *mouth};
  u.eyesColor = v.get("eyesColor").asColor();
  u.noseColor = v.get("noseColor").asColor();
  u.mouthColor = v.get("mouthColor").asColor();
  u.outfit = v.get("outfit").isTrue();
  return u;
}

Value AvatarUpdate::toValue() const {
  Value v = Value::map();
  auto m = v.asMap();
  if (skinColors) {
    m->set("skinColors", Value::map({{"skin1", Value(skinColors->skin1)},
                                     {"skin2", Value(skinColors->skin2)},
                                     {"nose", Value(skinColors->nose)},
                                     {"mouth", Value(skinColors->mouth)}}));
  }
  if (eyesColor) m->set("eyesColor", Value(*eyesColor));
  if (noseColor) m->set("noseColor", Value(*noseColor));
  if (mouthColor) m->set("mouthColor", Value(*mouthColor));
  if (outfit) m->set("outfit", Value(true));
  return v;
}

// MenuModule

MenuModule::MenuModule(World& world, const SystemAccess& access)
    : world_(world),
      access_(access),
      bus_(world.require<LocalEvent>()),
      ui_(world.require<UIKit>().systemUI(access)),
      menu_(*this) {
  world.require<UIAvatar>();
  world.require<AvatarModule>();
  world.require<ModalModule>();
  world.require<UITheme>();
  world.require<Ease>();
  world.require<FriendsModule>(access);
  world.require<SettingsModule>(access);
  world.require<ShellLinks>();
  world.require<SystemApi>(access);
  world.require<AlertModule>();
  world.require<SystemNotifications>(access);

  background_ = ui_.createFrame(BACKGROUND_COLOR_OFF());
  alertBackground_ = ui_.createFrame(ALERT_BACKGROUND_COLOR_OFF());
  alertBackground_->setZ(kAlertLayerDepth);
  alertBackground_->parentDidResize = [this](UINode& self) { self.setSize(world_.screen().size()); };
  // A change of the insets alone leaves the size as it is, so the bars are laid out here too.
  background_->parentDidResize = [this](UINode& self) {
    self.setSize(world_.screen().size());
    // The bars do not exist yet on the first, direct call below, hence the null checks.
    if (top_.bar) layoutTopBar();
    if (bottom_.bar) layoutBottomBar();
  };
  alertBackground_->parentDidResize(*alertBackground_);
  background_->parentDidResize(*background_);
  backgroundLayer_ = std::make_unique<Layer>();
  backgroundLayer_->node = background_;
  alertLayer_ = std::make_unique<Layer>();
  alertLayer_->node = alertBackground_;

  buildTopBar();
  layoutTopBar();
  buildBottomBar();
  layoutBottomBar();

  // Registered after the bars are built, because Menu::Height and Menu::Show read top_.bar without
  // a null check.
  world.require<MenuLink>().registerMenu(&menu_);

  listeners_.push_back(bus_.Listen(Name::OpenChat, [this](const Args& a) { openChat(a); }));
  // refreshDisplay comes first: it updates cppMenuIsActive_, which triggerCallbacks then reads.
  listeners_.push_back(bus_.Listen(Name::CppMenuStateChanged, [this](const Args&) {
    refreshDisplay();
    triggerCallbacks();
  }));
  listeners_.push_back(bus_.Listen(Name::LocalAvatarUpdate, [this](const Args& a) { avatarUpdate(a); }));

  auto& startup = world.require<MenuStartup>(*this, access);
  if (world.platform().accounts().isAuthenticated()) {
    showTopBar();
    hideBottomBar();
  } else {
    startup.showTitleScreen();
  }
  // The bar is filled after a short delay and, if nobody has signed in by then, only once
  // authComplete runs. The destructor cancels this timer because its callback uses the module.
  fillerTimer_ = world.timers().after(kFillerDelay, [this] { menu_.OnAuthComplete([this] { fillTopBar(); }); });
}

MenuModule::~MenuModule() {
  *alive_ = false;
  fillerTimer_.cancel();
  notificationTimer_.cancel();
  if (auto* link = world_.loaded<MenuLink>(); link && link->menu() == &menu_) link->registerMenu(nullptr);
  for (const auto& l : listeners_) l->Remove();
  unblockEvents();
  // The windows may outlive the menu in their module; they no longer report here.
  if (activeModal_) activeModal_->didClose = nullptr;
  if (alertModal_) alertModal_->didClose = nullptr;
  if (loadingModal_) loadingModal_->didClose = nullptr;
}

bool MenuModule::isActive() const { return activeModal_ || alertModal_ || loadingModal_ || cppMenuIsActive_; }

void MenuModule::addCallback(std::vector<Menu::ActiveCallback>& set, Menu::ActiveCallback callback) {
  // Both a null pointer and an empty function are refused, since triggerCallbacks calls each entry
  // without checking and an empty std::function would throw.
  if (!callback || !*callback) return;
  if (std::find(set.begin(), set.end(), callback) == set.end()) set.push_back(std::move(callback));
}

void MenuModule::checkAccess(const SystemAccess& system, std::string_view refusal) const {
  if (&system != &access_) throw ScriptError(std::string(refusal));
}

// Takes the side insets and a margin on each side off the screen, then applies the cap. A screen
// 1000 wide with insets of 40 and a margin of 10 gives 900; one 1600 wide without insets gives
// 1400 instead of 1580.
double MenuModule::maxModalWidth() const {
  const auto& s = world_.screen();
  const double margin = world_.require<UITheme>().current->paddingBig;
  return std::min(kMaxModalWidth, s.width() - s.safeArea().left - s.safeArea().right - 2 * margin);
}

// The top inset is not subtracted by itself because menu_.Height() already contains it. The result
// equals the span from vMin to vMax in updateModalPosition, so a window of the greatest height
// just fits.
double MenuModule::maxModalHeight() const {
  const auto& s = world_.screen();
  const double margin = world_.require<UITheme>().current->paddingBig;
  return s.height() - s.safeArea().bottom - menu_.Height() - 2 * margin;
}

// Centres the window between the bottom inset and the top bar, with y growing upwards. With a
// height of 800, inset 20, margin 10 and bar 50, the span is 30 to 740 and its centre 385, so a
// window 400 high gets y = 185. The first placement, or a forced one, starts kEntranceDrop lower,
// at 85, and eases up; other calls move it at once.
void MenuModule::updateModalPosition(Modal& modal, bool forceBounce) {
  const auto& s = world_.screen();
  const double margin = world_.require<UITheme>().current->paddingBig;
  const double vMin = s.safeArea().bottom + margin;
  const double vMax = s.height() - menu_.Height() - margin;
  const double vCentre = vMin + (vMax - vMin) * 0.5;
  const Vec2 p(s.width() * 0.5 - modal.Width() * 0.5, vCentre - modal.Height() * 0.5);
  const auto& node = modal.node();
  auto object = node ? node->object() : nullptr;
  if (!object) return;
  if (!modal.updatedPosition || forceBounce) {
    node->setPos(p - Vec2(0, kEntranceDrop));
    modal.updatedPosition = p;
    Ease& ease = world_.require<Ease>();
    ease.cancel(*object);
    ease.outBack(object, kEasingTime)->set("LocalPosition", Value(Vec3(p.x, p.y, node->pos().z)));
    return;
  }
  node->setPos(p);
}

// Size limits and position are handed over as functions, so they are worked out from the screen as
// it is at the time of the call. Null content gives no window.
std::shared_ptr<Modal> MenuModule::windowOf(const ModalContentPtr& content) {
  if (!content) return nullptr;
  return world_.require<ModalModule>().create(
      content, [this] { return maxModalWidth(); }, [this] { return maxModalHeight(); },
      [this](Modal& m, bool bounce) { updateModalPosition(m, bounce); }, &ui_);
}

// Returns null for a key without a case, such as SETTINGS or COINS, and for a link that is not
// set; showModal then opens nothing.
std::shared_ptr<Modal> MenuModule::buildModal(int key) {
  auto& links = world_.require<ShellLinks>();
  switch (key) {
    case ModalKeys::PROFILE:
      return links.profile ? windowOf(links.profile(ui_)) : nullptr;
    case ModalKeys::CHAT:
      return windowOf(world_.require<ChatModule>(access_).createModalContent(&ui_));
    case ModalKeys::FRIENDS:
      return world_.require<FriendsModule>(access_).create(
          [this] { return maxModalWidth(); }, [this] { return maxModalHeight(); },
          [this](Modal& m, bool bounce) { updateModalPosition(m, bounce); }, &ui_);
    case ModalKeys::MARKETPLACE:
      return links.gallery ? windowOf(links.gallery(ui_)) : nullptr;
    case ModalKeys::OBLAR_MENU:
      return windowOf(getOblarMenuModalContent());
    default:
      return nullptr;
  }
}

// Asking for the key already shown only bounces its window. For another key the present window is
// closed before the new one is built, so if buildModal returns null the menu ends up without a
// window.
void MenuModule::showModal(std::optional<int> key) {
  if (!key) return;
  if (activeModal_ && key == activeModalKey_) {
    updateModalPosition(*activeModal_, true);
    return;
  }
  // The world hears that its game menu opens before anything of it is shown.
  if (!activeModal_) {
    if (auto hook = world_.hooks().onGameMenuOpen) world_.runGuarded(hook);
  }
  if (auto open = activeModal_) {
    open->close();
    activeModal_.reset();
    activeModalKey_.reset();
  }
  if (auto window = buildModal(*key)) {
    window->node()->setParent(background_);
    world_.platform().deviceBridge().forcePointerVisible(true);
    activeModal_ = window;
    activeModalKey_ = key;
    std::weak_ptr<bool> alive = alive_;
    // Undoes the setup above: it clears window and key, gives up the forced pointer and reports
    // the change. The address test ignores a window that is no longer the active one, so its late
    // closing cannot clear its successor.
    window->didClose = [this, alive](Modal& closed) {
      if (alive.expired() || activeModal_.get() != &closed) return;
      activeModal_.reset();
      activeModalKey_.reset();
      world_.platform().deviceBridge().forcePointerVisible(false);
      triggerCallbacks();
    };
  }
  triggerCallbacks();
}

// Key and pointer are cleaned up by didClose, which acts only while activeModal_ still holds the
// window; that is why the reset comes after close().
void MenuModule::closeModal() {
  if (auto open = activeModal_) open->close();
  activeModal_.reset();
}

// One alert at a time: while one is open, a further request is not queued, and its message and
// callbacks are dropped.
void MenuModule::showAlert(const AlertConfig& config) {
  if (alertModal_) {
    alertModal_->bounce();
    return;
  }
  auto alert = world_.require<AlertModule>().create(config.message.value_or(""), &ui_);
  alert->node()->setParent(alertBackground_);
  if (config.positiveCallback) alert->setPositiveCallback(config.positiveLabel.value_or("OK"), config.positiveCallback);
  if (config.negativeCallback) alert->setNegativeCallback(config.negativeLabel.value_or("No"), config.negativeCallback);
  if (config.neutralCallback) alert->setNeutralCallback(config.neutralLabel.value_or("..."), config.neutralCallback);
  alertModal_ = alert;
  std::weak_ptr<bool> alive = alive_;
  alert->didClose = [this, alive](Modal& closed) {
    if (alive.expired() || alertModal_.get() != &closed) return;
    alertModal_.reset();
    triggerCallbacks();
  };
  // A platform screen hides the dialogs, so one opened meanwhile starts hidden; refreshDisplay
  // shows it when the screen closes.
  if (cppMenuIsActive_) alert->node()->hide();
  triggerCallbacks();
}

void MenuModule::showLoading(const std::string& text) {
  if (loadingModal_) {
    loadingModal_->setText(text);
    return;
  }
  auto loading = world_.require<LoadingModalModule>().create(text, &ui_);
  loading->node()->setParent(alertBackground_);
  loadingModal_ = loading;
  std::weak_ptr<bool> alive = alive_;
  loading->didClose = [this, alive](Modal& closed) {
    if (alive.expired() || loadingModal_.get() != &closed) return;
    loadingModal_.reset();
    triggerCallbacks();
  };
  if (cppMenuIsActive_) loading->node()->hide();
  triggerCallbacks();
}

void MenuModule::hideLoading() {
  auto loading = loadingModal_;
  if (!loading) return;
  loading->close();
  loadingModal_.reset();
  triggerCallbacks();
}

// Keeps three remembered states and acts only where one differs from the present. The active state
// drives the callbacks and pad blockers, the other two drive the fades. If a platform screen opens
// over a modal, isActive stays true and no callback runs, but modalShown turns false and the
// background clears.
void MenuModule::triggerCallbacks() {
  const bool active = isActive();
  if (active != wasActive_) {
    // Stored before the callbacks run, so a callback that leads back here with the state unchanged
    // does not announce it twice.
    wasActive_ = active;
    // A copy, because a callback may add or remove entries, which could invalidate a loop over the
    // member itself.
    const auto callbacks = active ? didBecomeActiveCallbacks_ : didResignActiveCallbacks_;
    for (const auto& cb : callbacks) (*cb)();
    if (active) {
      blockEvents();
    } else {
      unblockEvents();
    }
  }
  const bool modalShown = activeModal_ && !cppMenuIsActive_;
  if (modalShown != modalWasShown_) {
    modalWasShown_ = modalShown;
    fadeLayer(*backgroundLayer_, modalShown);
  }
  const bool alertShown = (alertModal_ || loadingModal_) && !cppMenuIsActive_;
  if (alertShown != alertWasShown_) {
    alertWasShown_ = alertShown;
    fadeLayer(*alertLayer_, alertShown);
  }
}

void MenuModule::fadeLayer(Layer& layer, bool shown) {
  auto node = layer.node.lock();
  if (!node || node->isRemoved()) return;
  Ease& ease = world_.require<Ease>();
  // The running fade is stopped first, so that two eases never write the same colour.
  ease.cancel(layer);
  const bool alert = &layer == alertLayer_.get();
  RgbaColor target;
  if (shown) {
    node->setOnPress([] {});
    node->setOnRelease([] {});
    target = alert ? ALERT_BACKGROUND_COLOR_ON() : BACKGROUND_COLOR_ON();
  } else {
    node->setOnPress(nullptr);
    node->setOnRelease(nullptr);
    target = alert ? ALERT_BACKGROUND_COLOR_OFF() : BACKGROUND_COLOR_OFF();
  }
  // Easing holds its object weakly; the layer lives as long as the module.
  ease.linear(std::shared_ptr<FieldAccess>(alive_, &layer), kEasingTime)->set("Color", Value(target));
}

void MenuModule::blockEvents() {
  if (!blockedEvents_.empty()) return;
  ListenConfig config{.topPriority = true, .system = &access_};
  for (int name : {Name::DirPad, Name::AnalogPad}) {
    blockedEvents_.push_back(bus_.Listen(name, [](const Args&) { return true; }, config));
  }
}

void MenuModule::unblockEvents() {
  for (const auto& l : blockedEvents_) l->Remove();
  blockedEvents_.clear();
}

// Reads the flag anew and fits the display to it. Dialogs are hidden, not closed, so they come
// back when the platform screen goes. Callbacks and fades are left to the triggerCallbacks that
// follows in the listener.
void MenuModule::refreshDisplay() {
  cppMenuIsActive_ = world_.platform().accounts().platformScreenOpen();
  const bool open = cppMenuIsActive_;
  for (Modal* m : {static_cast<Modal*>(activeModal_.get()), static_cast<Modal*>(alertModal_.get()),
                   static_cast<Modal*>(loadingModal_.get())}) {
    if (!m || !m->node()) continue;
    open ? m->node()->hide() : m->node()->show();
  }
  for (const auto& b : {top_.oblarBtn, top_.chatBtn, top_.friendsBtn}) open ? b->disable() : b->enable();
  open ? top_.profileFrame->hide() : top_.profileFrame->show();
  const RgbaColor lines = open ? RgbaColor(255, 255, 255, 50) : RgbaColor(200, 200, 200, 255);
  for (const auto& line : top_.chatMessage) line->setColor(lines);
  if (auto* startup = world_.loaded<MenuStartup>()) startup->refreshDisplay(open);
}

void MenuModule::openChat(const Args& args) {
  if (!world_.platform().accounts().isAuthenticated()) return;
  top_.chatBtn->release();
  const std::string* text = args.empty() ? nullptr : args[0].asText();
  bus_.Send(Name::SetChatTextInput, {Value(text ? *text : std::string())});
}

void MenuModule::comingSoon() {
  AlertConfig config;
  config.message = "Coming soon!";
  showAlert(config);
}

void MenuModule::authComplete() {
  showTopBar();
  hideBottomBar();
  // The list is moved into a local first, so a callback may call OnAuthComplete without disturbing
  // this loop. A moved-from vector has no promised content, hence the clear.
  auto callbacks = std::move(authCallbacks_);
  authCallbacks_.clear();
  for (const auto& cb : callbacks) cb();
}

}  // namespace oblar
