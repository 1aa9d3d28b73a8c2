/*
 * Builds the profile content of a modal: an avatar beside one active panel, with buttons that
 * differ between the local player and another user. The module validates the config and calls
 * build, which ends by making the info panel active. Becoming active starts the listeners and the
 * user info request, whose answer fills the panel and enables editing. A layout pass first
 * measures in refresh, which picks the orientation, and place then positions by that choice.
 * Callbacks hold the content or a button weakly and drop out when it is gone.
 */
#include "content/profile.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "content/menu_alert.hpp"
#include "core/api.hpp"
#include "core/localevent.hpp"
#include "core/system_api.hpp"
#include "platform/input.hpp"
#include "platform/players.hpp"
#include "platform/script.hpp"
#include "platform/world.hpp"
#include "play/ui_avatar.hpp"
#include "shell/coins.hpp"
#include "shell/menu.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace {

// The fields asked for in fetchUserInfo, which copies each of them into userInfo; a new field has
// to be added in both places.
const std::vector<std::string> kInfoFields = {"created", "nbFriends", "bio", "discord", "x", "tiktok", "github"};

// A node can be removed while a pointer still holds it, so a successful lock alone doesn't show
// that it may be used.
bool gone(const UINodePtr& node) { return !node || node->isRemoved(); }

}  // namespace

// Nil passes the check and leaves the defaults. A value of the wrong type is ignored in the same
// way, so a numeric userID leaves the text empty and create then rejects it for a profile that
// isn't local.
ProfileConfig ProfileConfig::merge(const Value& table, UIKitInstance* uikit) {
  if (!table.isNil() && !table.isTable()) throw ScriptError("profile:create(config): config should be a table");
  ProfileConfig c;
  c.uikit = uikit;
  if (auto b = table.get("isLocal").asBool()) c.isLocal = *b;
  const Value userID = table.get("userID"), username = table.get("username");
  if (auto* t = userID.asText()) c.userID = *t;
  if (auto* t = username.asText()) c.username = *t;
  return c;
}

void reportProfileFailure(World& world, const SystemAccess& access, const std::string& error) {
  showMenuAlert(world, access, "❌ " + error);
}

ProfileFactory authorProfile(World& world, const SystemAccess& access) {
  // The factory keeps pointers, so the world and the access object must outlive it.
  World* w = &world;
  const SystemAccess* a = &access;
  return [w, a](const ProfileRequest& r) -> ModalContentPtr {
    return w->require<ProfileModule>(*a).create(
        ProfileConfig{.isLocal = false, .userID = r.userID, .username = r.username, .uikit = r.uikit});
  };
}

ProfileModule::ProfileModule(World& world, const SystemAccess& access) : world_(world), access_(access) {
  world.platform().checkSystemAccess(access, "profile");
}

ProfileContentPtr ProfileModule::create(const ProfileConfig& config) {
  // A local profile needs neither text, because build reads both from the local player.
  if (!config.isLocal && (config.userID.empty() || config.username.empty())) {
    throw ScriptError("profile:create(config): config.userID should be a valid userID");
  }
  // Construction and build are separate steps: build hands out weak references to the content,
  // which need a shared pointer that already owns it.
  auto content = ProfileContentPtr(new ProfileContent(world_, access_));
  content->build(config);
  return content;
}

ProfileContent::~ProfileContent() {
  infoRequest_.cancel();
  // The panel goes while its object lives: an input that loses the focus saves through it.
  if (active_ && !gone(active_->node())) active_->node()->remove();
}

void ProfileContent::build(const ProfileConfig& config) {
  ui_ = config.uikit ? config.uikit : &world_.require<UIKit>().sharedUI();
  theme_ = world_.require<UITheme>().current;
  isLocal_ = config.isLocal;
  if (isLocal_) {
    if (const auto& me = world_.require<Players>().localPlayer()) {
      username_ = me->username();
      userID_ = me->userID();
    }
  } else {
    username_ = config.username;
    userID_ = config.userID;
  }
  title = "Profile";
  icon = "😛";
  profileNode_ = ui().createFrame();
  profileNode_->setSize(Vec2(200, 200));
  node = profileNode_;

  avatar_ = world_.require<UIAvatar>().get(username_, std::nullopt, BodyConfig{.localPlayer = isLocal_}, ui_);
  avatar_->node()->setParent(UINodePtr(profileNode_));

  info_ = std::shared_ptr<ProfileInfoNode>(new ProfileInfoNode(world_, ui(), username_));
  info_->node()->setParent(UINodePtr(profileNode_));
  info_->node()->hide();

  isLocal_ ? buildLocalButtons() : buildOtherButtons();

  // These closures are stored in the content itself or in its nodes; a strong capture would form a
  // cycle and keep the content alive.
  auto weak = weakSelf();
  // The frame takes the offered size first, because refresh measures from the frame's own width
  // and height.
  idealReducedContentSize = [weak](UINode& n, double w, double h) -> std::optional<Vec2> {
    auto self = weak.lock();
    if (!self) return std::nullopt;
    n.setSize(Vec2(w, h));
    return self->refresh();
  };
  didBecomeActive = [weak](ModalContent&) {
    if (auto self = weak.lock()) self->becomeActive();
  };
  willResignActive = [weak](ModalContent&) {
    if (auto self = weak.lock()) self->resignActive();
  };
  profileNode_->parentDidResize = [weak](UINode&) {
    if (auto self = weak.lock()) self->place();
  };
  profileNode_->onRemove = [weak](UINode&) {
    if (auto self = weak.lock()) self->infoRequest_.cancel();
  };
  // Comes last: it runs refresh, which needs the avatar, the theme and the panel set above. It
  // also shows the info panel hidden earlier.
  setActiveNode(info_);
}

void ProfileContent::buildLocalButtons() {
  editButton = ui().createButton("✏️ Edit");
  infoModeButton = ui().createButton("✏️");
  faceModeButton = ui().createButton("🙂");
  outfitModeButton = ui().createButton("👤");
  // Stays disabled until fetchUserInfo gets its answer, so the editors don't open from it before
  // userInfo is filled.
  editButton->disable();
  for (const auto& b : {infoModeButton, faceModeButton, outfitModeButton}) {
    b->disable();
    b->hide();
  }
  auto weak = weakSelf();
  infoModeButton->setOnRelease([weak] {
    if (auto self = weak.lock()) self->openInfoEditor();
  });
  faceModeButton->setOnRelease([weak] {
    if (auto self = weak.lock()) self->openFaceEditor();
  });
  outfitModeButton->setOnRelease([weak] {
    if (auto self = weak.lock()) self->openOutfitEditor();
  });
  coinButton = ui().createButton("💰 …", ButtonConfig{.sound = "coin_1"});
  coinButton->setOnRelease([weak] {
    auto self = weak.lock();
    if (!self) return;
    self->push(self->world_.require<CoinsModule>().createModalContent({.uikit = self->ui_}));
  });
  setBottomLeft({editButton, infoModeButton, faceModeButton, outfitModeButton});
  setBottomRight({coinButton});
  askBalance();
}

void ProfileContent::buildOtherButtons() {
  creationsButton = ui().createButton("✨ Show Creations");
  World& world = world_;
  const SystemAccess& access = access_;
  // Captures no content, only references to the world and the access object, which must outlive
  // the button.
  creationsButton->setOnRelease([&world, &access] {
    AlertConfig alert;
    alert.message = "Coming soon!";
    if (auto* menu = world.loaded<MenuModule>()) {
      menu->menu().ShowAlert(alert, access);
    } else {
      world.console().print("Coming soon!");
    }
  });
  const auto& me = world_.require<Players>().localPlayer();
  // A guest gets no friend button, and askFriends is skipped with it.
  if (me && me->username() == "guest") {
    setBottomCenter({creationsButton});
    return;
  }
  friendButton = ui().createButton("...");
  setBottomCenter({friendButton, creationsButton});
  askFriends();
}

void ProfileContent::askBalance() {
  // The answer needs only the button, so it holds that weakly and ends quietly if the button was
  // removed meanwhile.
  std::weak_ptr<ButtonNode> weak = coinButton;
  World& world = world_;
  world_.require<Api>().getBalance([weak, &world](std::optional<ApiError> err, std::optional<BalanceRecord> r) {
    auto button = weak.lock();
    if (gone(button)) return;
    if (err) world.console().print("❌ " + err->message);
    // The text is set after an error too, with the flag telling coinText that the balance is
    // unknown.
    button->setText(profile::coinText(err.has_value(), r ? r->total : std::nullopt));
  });
}

void ProfileContent::askFriends() {
  auto weak = weakSelf();
  const std::string id = userID_;
  // Makes the callback for either list. The two answers may arrive in any order; each sets its own
  // flag and redraws the button. A failed answer leaves its flag and the button as they were.
  auto answer = [weak, id](bool friendsList) {
    return [weak, id, friendsList](bool ok, std::optional<std::vector<std::string>> ids, std::optional<std::string>) {
      auto self = weak.lock();
      if (!self || gone(self->friendButton)) return;
      if (!ok || !ids) return;
      const bool in = std::find(ids->begin(), ids->end(), id) != ids->end();
      (friendsList ? self->friends_ : self->requestSent_) = in;
      self->showFriendState();
    };
  };
  Api& api = world_.require<Api>();
  api.getFriends(answer(true));
  api.getSentFriendRequests(answer(false));
}

void ProfileContent::showFriendState() {
  auto text = profile::friendButtonText(friends_, requestSent_);
  // No text means the state can't be shown yet, so the button keeps its current label.
  if (!text) return;
  friendButton->setText(*text);
  // Only the add label reacts to a tap; for the others the handler is cleared, so one set by an
  // earlier answer doesn't linger.
  if (*text != profile::kAddFriend) return friendButton->setOnRelease(nullptr);
  auto weak = weakSelf();
  friendButton->setOnRelease([weak] {
    if (auto self = weak.lock()) self->sendFriendRequest();
  });
}

void ProfileContent::sendFriendRequest() {
  // Disabled before the request goes out, so a second tap can't send it twice while the answer is
  // pending.
  friendButton->disable();
  friendButton->setText("...");
  std::weak_ptr<ButtonNode> weak = friendButton;
  World& world = world_;
  const SystemAccess& access = access_;
  world_.require<SystemApi>(access_).sendFriendRequest(
      userID_, [weak, &world, &access](bool ok, std::optional<std::string> err) {
        auto button = weak.lock();
        if (gone(button)) return;
        // An answer that is ok but carries an error counts as a failure. On success the handler is
        // cleared before the button is enabled again.
        if (ok && !err) {
          button->setText(std::string(profile::kRequestSent));
          button->setOnRelease(nullptr);
          button->enable();
          return;
        }
        // The release handler was never cleared on this path, so enabling the button is enough to
        // let the user try again.
        button->setText(std::string(profile::kAddFriend));
        button->enable();
        reportProfileFailure(world, access, err.value_or("friend request failed"));
      });
}

// Pairs with resignActive, which removes both listeners. The user info is fetched again on each
// activation.
void ProfileContent::becomeActive() {
  auto weak = weakSelf();
  LocalEvent& bus = world_.require<LocalEvent>();
  dragListener_ = bus.Listen(LocalEvent::Name::PointerDrag, [weak](const Args& a) {
    auto self = weak.lock();
    auto e = a.empty() ? nullptr : a[0].asObjectOf<PointerInput>();
    if (self && e) self->onDrag(e->dx, e->dy);
  });
  fetchUserInfo();
  loadedListener_ = bus.Listen(LocalEvent::Name::AvatarLoaded, [weak](const Args& a) {
    auto self = weak.lock();
    if (!self || a.empty() || !self->avatar_ || !self->avatar_->canRefresh()) return;
    const auto& me = self->world_.require<Players>().localPlayer();
    auto player = a[0].asObjectOf<SceneObject>();
    // Other players' avatars raise the same event; only the local player's refreshes the preview.
    if (me && player == me) self->avatar_->refresh();
  });
}

void ProfileContent::resignActive() {
  // Clearing the pointers after removal lets a repeated call, or one without an activation before
  // it, pass over them.
  for (auto* l : {&dragListener_, &loadedListener_}) {
    if (*l) (*l)->Remove();
    l->reset();
  }
}

void ProfileContent::fetchUserInfo() {
  auto weak = weakSelf();
  // Cancels the previous request first, so that a reopened profile waits for the newest one.
  infoRequest_.cancel();
  infoRequest_ = world_.require<Api>().getUserInfo(
      userID_,
      [weak](bool ok, std::optional<UserRecord> r, std::optional<std::string>) {
        auto self = weak.lock();
        if (!self || gone(self->profileNode_) || !ok || !r) return;
        ProfileUserInfo& info = self->userInfo;
        // Absent texts become empty, overwriting whatever an earlier answer left in userInfo.
        info.bio = r->bio.value_or("");
        info.discord = r->discord.value_or("");
        info.tiktok = r->tiktok.value_or("");
        info.x = r->x.value_or("");
        info.github = r->github.value_or("");
        const double friends = r->nbFriends.value_or(0);
        // Converting NaN or infinity to an integer is undefined, so those become 0; 12.7 friends
        // become 12.
        info.nbFriends = std::isfinite(friends) ? static_cast<std::int64_t>(std::floor(friends)) : 0;
        info.created = r->created;
        self->info_->setUserInfo(info);
        // Only a local profile has this button; for another user the pointer is null and the step
        // is skipped.
        if (self->editButton && !gone(self->editButton)) {
          self->editButton->enable();
          self->editButton->setOnRelease([weak] {
            if (auto s = weak.lock()) s->toggleEditOptions();
          });
        }
        // The filled panel may need another size, so the modal lays out again.
        self->refreshModal();
      },
      kInfoFields);
}

// Drags add up in avatarRot_ across events, but those that come before the avatar has a body are
// dropped and not counted.
void ProfileContent::onDrag(double dx, double dy) {
  if (!avatar_ || !avatar_->body()) return;
  avatarRot_ = profile::dragRotation(avatarRot_, dx, dy);
  if (const auto& pivot = avatar_->body()->pivot()) {
    // Rotation products don't commute, so swapping the x and y factors would change how the avatar
    // tilts once it is turned.
    pivot->setLocalRotation(EulerRotation(avatarRot_.x, 0, 0) * EulerRotation(0, avatarRot_.y, 0));
  }
}

// The info panel is only hidden when it gives way, because it is kept for reuse; any other panel
// is removed from the tree. Passing the panel that is already active skips both and just lays out
// again.
void ProfileContent::setActiveNode(const ProfilePanelPtr& panel) {
  if (active_ && active_ != panel) {
    if (active_ == info_) {
      active_->node()->hide();
    } else if (!gone(active_->node())) {
      active_->node()->remove();
    }
  }
  panel->node()->setParent(UINodePtr(profileNode_));
  panel->node()->show();
  active_ = panel;
  refresh();
  refreshModal();
}

// Measures without moving anything: the panel first fits itself into the room it is given, and
// arrange then works from the resulting size. Margins count on both sides, so a panel 180 wide
// with a margin of 8 enters as 196. The returned size goes back to the modal through
// idealReducedContentSize.
std::optional<Vec2> ProfileContent::refresh() {
  if (!active_ || gone(profileNode_)) return std::nullopt;
  const double w = profileNode_->Width();
  const double h = profileNode_->Height();
  const double m = theme_->paddingBig;
  const Vec2 room = profile::panelRoom(w, h);
  active_->refresh(room.x, room.y);
  const auto& panel = active_->node();
  const auto a = profile::arrange(w, h, panel->Width() + 2 * m, panel->Height() + 2 * m);
  preferredLayout_ = a.landscape ? "landscape" : "portrait";
  // A frame too small for both parts could give a negative size, which is raised to 0.
  if (auto frame = avatar_->node()) frame->setSize(std::max(0.0, a.avatarSize));
  return a.size;
}

// Relies on the orientation and sizes left by the last refresh and changes positions only.
// Coordinates start at the bottom left.
void ProfileContent::place() {
  if (!active_ || gone(profileNode_)) return;
  auto frame = avatar_->node();
  if (!frame) return;
  const double w = profileNode_->Width();
  const double h = profileNode_->Height();
  const double m = theme_->paddingBig;
  const auto& panel = active_->node();
  // Panel at the left margin, avatar against the right edge, both centred in height: a panel 120
  // high in a frame of 400 gets y = 200 - 60 = 140.
  if (preferredLayout_ == "landscape") {
    panel->setPos(m, h / 2 - panel->Height() / 2);
    frame->setPos(w - frame->Width(), h / 2 - frame->Height() / 2);
  } else {
    // Portrait puts the avatar against the top edge and the panel one margin above the bottom,
    // both centred in width.
    frame->setPos(w / 2 - frame->Width() / 2, h - frame->Height());
    panel->setPos(w / 2 - panel->Width() / 2, m);
  }
}

void ProfileContent::reportFailure(const std::string& error) const { reportProfileFailure(world_, access_, error); }

}  // namespace oblar
