/*
 * Drives the menu from the title screen to a signed-in user. A tap tears the title screen down and
 * starts a chain of callbacks: version check, login-key step, account check, then either
 * completion or the sign-up screen. A sign-up or login loops back through the account check before
 * completion, while failures and cancellations lead back to the title screen. Replies to requests
 * test a weak pointer to alive_ before they touch the object. The title screen must exist for the
 * flow to start, since skipping it is the entry point.
 */
#include "shell/menu_startup.hpp"

#include <fmt/format.h>

#include <cctype>
#include <cmath>

#include "core/api.hpp"
#include "core/localevent.hpp"
#include "core/system_api.hpp"
#include "platform/accounts.hpp"
#include "platform/device_bridge.hpp"
#include "platform/item_store.hpp"
#include "platform/players.hpp"
#include "platform/screen.hpp"
#include "platform/voxel_shape.hpp"
#include "platform/world.hpp"
#include "shell/menu.hpp"
#include "shell/shell_links.hpp"
#include "shell/signup.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace startup {

std::optional<Version> parseVersion(std::string_view text) {
  for (std::size_t start = 0; start < text.size(); ++start) {
    if (!std::isdigit(static_cast<unsigned char>(text[start]))) continue;
    // A start in the middle of a number is refused, otherwise "x10.2.3" could also be tried as
    // 0.2.3.
    if (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1]))) continue;
    Version v{};
    std::size_t i = start;
    bool ok = true;
    for (int part = 0; part < 3 && ok; ++part) {
      if (part > 0) {
        if (i >= text.size() || text[i] != '.') ok = false;
        // The step past the dot is taken even on a mismatch, but ok is false by then, so the digit
        // loop reads nothing more.
        ++i;
      }
      const std::size_t from = i;
      long long n = 0;
      while (ok && i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        // Clamping after each digit keeps the product far inside long long and the result inside
        // int. Groups above 1,000,000,000 therefore compare as equal.
        n = std::min<long long>(n * 10 + (text[i] - '0'), 1'000'000'000);
        ++i;
      }
      // An empty group, as in "1..3", spoils this start.
      if (i == from) ok = false;
      v[static_cast<std::size_t>(part)] = static_cast<int>(n);
    }
    if (ok) return v;
  }
  return std::nullopt;
}

// Arrays compare element by element from the left, as numbers: 1.9.0 is older than 1.10.0, because
// 9 < 10. Equal versions are not older.
bool isOlder(const Version& app, const Version& minimum) { return app < minimum; }

// Leading zeros are lost on the way through parseVersion, so "1.02.3" is shown as "1.2.3".
std::string versionText(const Version& v) { return fmt::format("{}.{}.{}", v[0], v[1], v[2]); }

}  // namespace startup

namespace {

// Calling an empty std::function throws, so this test lets callers leave out callbacks they don't
// need.
void run(const std::function<void()>& fn) {
  if (fn) fn();
}

}  // namespace

MenuStartup::MenuStartup(World& world, MenuModule& menu, const SystemAccess& access)
    : world_(world), menu_(menu), access_(access), ui_(menu.ui()) {
  world.require<Api>();
}

MenuStartup::~MenuStartup() {
  *alive_ = false;
  // The listener and the modal are detached here, so closing the modal later doesn't run the
  // cancel path of the sign-up.
  if (titleTick_) titleTick_->Remove();
  if (signupModal_) signupModal_->didClose = nullptr;
}

// Title screen

void MenuStartup::showTitleScreen() {
  // A second call while the screen is up changes nothing, so failure paths may call this without
  // checking.
  if (titleScreen_) return;
  menu_.showBottomBar();
  menu_.hideTopBar();
  titleScreen_ = ui_.createFrame();
  const auto& bundle = world_.platform().appBundle();
  auto logoShape = bundle.loadShape("official.oblar");
  auto alphaShape = bundle.loadShape("official.alpha");
  std::weak_ptr<bool> alive = alive_;
  // One handler serves the frame, the logo and the badge, so a tap on either shape counts like a
  // tap beside it.
  auto skip = [this, alive] {
    if (!alive.expired()) skipTitleScreen();
  };
  // Either shape can be absent from the bundle. Its node then stays null, which the layout and the
  // tick both allow for.
  if (logoShape) {
    logo_ = ui_.createShape(logoShape);
    logo_->setParent(titleScreen_);
    // Taken before the first layout resizes the logo. Every later layout scales from this size, so
    // repeated resizes don't add up.
    logoNatural_ = logo_->size();
    logo_->setOnRelease(skip);
  }
  if (alphaShape) {
    alpha_ = ui_.createShape(alphaShape);
    alpha_->setParent(titleScreen_);
    alpha_->setZ(kBadgeDepth);
    alpha_->setOnRelease(skip);
  }
  pressAnywhere_ = ui_.createText("Press Anywhere", RgbaColor::white());
  pressAnywhere_->setParent(titleScreen_);
  titleScreen_->setOnRelease(skip);
  titleScreen_->parentDidResize = [this, alive](UINode&) {
    if (!alive.expired()) layoutTitleScreen();
  };
  layoutTitleScreen();
  phase_ = 0;
  titleTick_ = world_.require<LocalEvent>().Listen(LocalEvent::Name::Tick, [this, alive](const Args& args) {
    if (!alive.expired() && !args.empty()) titleTick(args[0].asNumber().value_or(0));
  });
}

// Centres the logo and the text below it as one block. With a 1000x800 screen, a 300x90 logo, text
// 20 high and padding 10, the logo becomes 600x180 at y 325 and the text sits at y 295, so the
// block runs from 295 to 505 around 400.
void MenuStartup::layoutTitleScreen() {
  if (!titleScreen_) return;
  const auto& s = world_.screen();
  const double w = s.width(), h = s.height();
  const double p = world_.require<UITheme>().current->padding;
  titleScreen_->setSize(Vec2(w, h));
  const double textH = pressAnywhere_->Height();
  // Without a logo the screen centre remains the anchor, and the text goes just below it.
  Vec2 logoPos(w * 0.5, h * 0.5), logoSize;
  if (logo_ && logoNatural_.x > 0 && logoNatural_.y > 0) {
    const double maxW = std::min(kLogoMaxWidth, 0.8 * w), maxH = std::min(kLogoMaxHeight, 0.3 * h);
    // The smaller ratio keeps the proportions within both limits: 600/300 = 2 and 216/90 = 2.4
    // give 2.
    const double ratio = std::min(maxW / logoNatural_.x, maxH / logoNatural_.y);
    logoSize = logoNatural_ * ratio;
    logo_->setSize(logoSize);
    logoPos = Vec2(w * 0.5 - logoSize.x * 0.5, h * 0.5 - logoSize.y * 0.5 + (textH + p) * 0.5);
    logo_->setPos(logoPos);
  }
  if (alpha_) {
    // The badge is sized and placed as fractions of the scaled logo. For a 600x180 logo at (200,
    // 325) it is 165x60, its right edge at 788 and its top edge at 395, so its corner is (623,
    // 335).
    const double bh = logoSize.y * 3 / 9, bw = bh * 33 / 12;
    alpha_->setSize(Vec2(bw, bh));
    alpha_->setPos(Vec3(logoPos.x + logoSize.x * 24.5 / 25 - bw, logoPos.y + logoSize.y * 3.5 / 9 - bh, kBadgeDepth));
  }
  pressAnywhere_->setPos(w * 0.5 - pressAnywhere_->Width() * 0.5, logoPos.y - textH - p);
}

void MenuStartup::titleTick(double dt) {
  // The sine is mapped from -1..1 to 0..1 for the text's opacity. Phase 0 gives 0.5, which rounds
  // to 128 of 255; a tick of 0.1 adds 0.4 to the phase and gives 177.
  phase_ += kTitlePulse * dt;
  const double alpha = (std::sin(phase_) + 1) * 0.5;
  pressAnywhere_->setColor(RgbaColor(255, 255, 255, static_cast<int>(std::lround(alpha * 255))));
  // The local alpha is an opacity, while alpha_ is the badge shape, turned here about its vertical
  // axis by dt radians per tick.
  if (alpha_ && alpha_->pivot()) {
    const EulerRotation r = alpha_->pivot()->rotation();
    alpha_->pivot()->setRotation(EulerRotation(r.x, r.y + dt, r.z));
  }
}

void MenuStartup::hideTitleScreen() {
  if (!titleScreen_) return;
  // The listener goes first because titleTick uses pressAnywhere_ without a null test, and that
  // pointer is cleared below.
  if (titleTick_) titleTick_->Remove();
  titleTick_.reset();
  titleScreen_->remove();
  titleScreen_.reset();
  logo_.reset();
  alpha_.reset();
  pressAnywhere_.reset();
}

// The flow

void MenuStartup::failed(std::string_view message) {
  // The common end for failures: the loading window closes at once, but the title screen comes
  // back only when OK is pressed.
  menu_.hideLoading();
  AlertConfig config;
  config.message = std::string(message);
  config.positiveLabel = "OK";
  std::weak_ptr<bool> alive = alive_;
  config.positiveCallback = [this, alive] {
    if (!alive.expired()) showTitleScreen();
  };
  menu_.showAlert(config);
}

void MenuStartup::skipTitleScreen() {
  // The frame and both shapes share the tap handler, so this keeps a repeated tap from starting
  // the flow twice.
  if (!titleScreen_) return;
  hideTitleScreen();
  menu_.hideBottomBar();
  menu_.showLoading("Checking app version");
  std::weak_ptr<bool> alive = alive_;
  startup::VersionCallbacks version;
  // versionCheck tests alive_ before it runs any of these three callbacks, which is why they
  // capture only this.
  version.networkError = [this] { failed(kNetworkError); };
  version.updateRequired = [this](const std::string& minimum, const std::string& current) {
    menu_.hideLoading();
    AlertConfig config;
    config.message = "Oblar needs to be updated!\nMinimum version: " + minimum + "\nCurrent version: " + current;
    config.positiveLabel = "OK";
    config.positiveCallback = [this] { showTitleScreen(); };
    menu_.showAlert(config);
  };
  version.success = [this] {
    // A failed login-key step has no way on: it ends like a failed check.
    magicKeyCheck([this] { accountOutcome(); }, [this] { failed(kSorry); });
  };
  versionCheck(version);
}

void MenuStartup::accountOutcome() {
  startup::AccountCallbacks account;
  account.success = [this] { complete(); };
  // Having no account is a normal outcome and not an error: it opens the sign-up screen without an
  // alert.
  account.loggedOut = [this] {
    world_.platform().accounts().sendUsageEvent(access_, "SKIP_SPLASHSCREEN_WITH_NO_ACCOUNT");
    menu_.hideLoading();
    startup::SignUpCallbacks signUp;
    signUp.success = [this] { afterSignUp(); };
    // Reached from Cancel on the account creation alert. The user has already seen the message, so
    // no second one is shown.
    signUp.error = [this] { showTitleScreen(); };
    signUp.cancel = [this] { showTitleScreen(); };
    showSignUp(signUp);
  };
  account.error = [this] { failed(kSorry); };
  account.accountIncomplete = [this] {
    menu_.hideLoading();
    AlertConfig config;
    config.message = std::string(kAnonymous);
    config.positiveLabel = "Create a new account";
    config.positiveCallback = [this] {
      world_.platform().accounts().logout(access_);
      // skipTitleScreen returns early unless a title screen exists, so one is built and skipped at
      // once. That reruns the whole flow from the version check.
      showTitleScreen();
      skipTitleScreen();
    };
    menu_.showAlert(config);
  };
  accountCheck(account);
}

// After a sign-up or a login, anything but success ends at the title screen after an alert.
void MenuStartup::afterSignUp() {
  startup::AccountCallbacks account;
  account.success = [this] { complete(); };
  // Unlike in accountOutcome, loggedOut counts as a failure here: reopening the sign-up right
  // after one could go round in circles.
  account.loggedOut = account.error = account.accountIncomplete = [this] { failed(kSorry); };
  accountCheck(account);
}

void MenuStartup::versionCheck(const startup::VersionCallbacks& callbacks) {
  std::weak_ptr<bool> alive = alive_;
  const std::string current = world_.platform().deviceBridge().facts().appVersion;
  requests_.add(world_.require<Api>().getMinAppVersion(
      [alive, callbacks, current](std::optional<ApiError> err, std::optional<std::string> minimum) {
        if (alive.expired()) return;
        auto min = minimum ? startup::parseVersion(*minimum) : std::nullopt;
        auto app = startup::parseVersion(current);
        // A failed request, an empty reply and an unreadable version on either side all end the
        // same way. An app version such as "dev" reports a network error even when the reply is
        // good.
        if (err || !min || !app) return run(callbacks.networkError);
        if (startup::isOlder(*app, *min)) {
          // run takes only callbacks without arguments, so this one is tested by hand.
          if (callbacks.updateRequired) callbacks.updateRequired(startup::versionText(*min), startup::versionText(*app));
          return;
        }
        run(callbacks.success);
      }));
}

void MenuStartup::magicKeyCheck(const std::function<void()>& success, const std::function<void()>& failure) {
  const auto& accounts = world_.platform().accounts();
  if (!accounts.hasStoredCredentials() && accounts.askedForMagicKey()) {
    world_.console().print("MAGIC KEY CHECK NOT IMPLEMENTED");
    return run(failure);
  }
  run(success);
}

void MenuStartup::accountCheck(const startup::AccountCallbacks& callbacks) {
  // The loading window is left open on every outcome; the callbacks given by accountOutcome and
  // afterSignUp close it.
  menu_.showLoading("Checking user info");
  auto& accounts = world_.platform().accounts();
  // Without credentials nothing is requested, and loggedOut runs before this method returns.
  if (!accounts.hasStoredCredentials()) return run(callbacks.loggedOut);
  std::weak_ptr<bool> alive = alive_;
  requests_.add(accounts.accountInfo(access_, [alive, callbacks](std::optional<std::string> error,
                                                                 std::optional<AccountInfo> info) {
    if (alive.expired()) return;
    if (error || !info) return run(callbacks.error);
    if (info->hasDOB == false || info->hasUsername == false) return run(callbacks.accountIncomplete);
    run(callbacks.success);
  }));
}

void MenuStartup::complete() {
  menu_.hideLoading();
  auto& platform = world_.platform();
  // The authenticated state and the player's identity are set before authComplete, so whatever it
  // triggers finds them in place. With no local player yet, the identity is skipped.
  platform.accounts().setAuthenticated(access_, true);
  if (auto user = platform.accounts().storedUser()) {
    if (const auto& local = world_.require<Players>().localPlayer()) local->setIdentity(user->userId, user->username);
  }
  menu_.authComplete();
}

// Sign-up

void MenuStartup::placeCornerButtons() {
  // Positions count from the bottom left, so the top corners are the screen height less button,
  // padding and safe area. Each button is tested because this also runs from resize callbacks.
  const auto& s = world_.screen();
  const double p = world_.require<UITheme>().current->padding;
  const auto& safe = s.safeArea();
  if (helpButton_) {
    helpButton_->setPos(s.width() - helpButton_->Width() - p - safe.right,
                        s.height() - helpButton_->Height() - p - safe.top);
  }
  if (loginButton_) {
    loginButton_->setPos(safe.left + p, s.height() - loginButton_->Height() - p - safe.top);
  }
}

void MenuStartup::removeSignUpButtons() {
  // Works on the members through pointers so that reset clears them. A repeated call finds null
  // pointers and does nothing more.
  for (auto* b : {&helpButton_, &loginButton_}) {
    if (*b && !(*b)->isRemoved()) (*b)->remove();
    b->reset();
  }
  signupShown_ = false;
}

void MenuStartup::showSignUp(const startup::SignUpCallbacks& callbacks) {
  const auto& theme = *world_.require<UITheme>().current;
  ButtonConfig small;
  small.textSize = "small";
  std::weak_ptr<bool> alive = alive_;
  helpButton_ = ui_.createButton("👾 Need help?", small);
  helpButton_->setColor(theme.colorDiscord, RgbaColor::white());
  const std::string invitation = world_.require<ShellLinks>().communityChatLink;
  helpButton_->setOnRelease([this, invitation] { world_.platform().deviceBridge().openLink(invitation); });
  loginButton_ = ui_.createButton("🙂 Login", small);
  helpButton_->parentDidResize = [this, alive](UINode&) {
    if (!alive.expired()) placeCornerButtons();
  };
  // Both buttons share one handler, which places the pair together.
  loginButton_->parentDidResize = helpButton_->parentDidResize;
  placeCornerButtons();

  signupModal_ = world_.require<SignupModule>(access_).createModal();
  signupShown_ = true;
  loginButton_->setOnRelease([this, alive, callbacks] {
    ui_.turnOff();
    world_.platform().accounts().openLoginScreen(access_, world_, [this, alive, callbacks](bool ok, auto) {
      if (alive.expired()) return;
      // Input comes back before the result is examined, so after a failed login the untouched
      // sign-up screen can be used again.
      ui_.turnOn();
      if (!ok) return;
      removeSignUpButtons();
      // Emptying signupModal_ and clearing didClose before close() keeps a successful login from
      // also running the cancel callback, which would bring back the title screen.
      if (auto modal = std::exchange(signupModal_, nullptr)) {
        modal->didClose = nullptr;
        modal->close();
      }
      run(callbacks.success);
    });
  });
  signupModal_->onSubmit = [this, alive, callbacks](const std::string& username, const std::string& key,
                                                   const std::string& dob, const std::string& password) {
    if (alive.expired()) return;
    world_.platform().accounts().sendUsageEvent(access_, "SIGNUP_SUBMIT");
    removeSignUpButtons();
    if (auto modal = std::exchange(signupModal_, nullptr)) {
      modal->didClose = nullptr;
      modal->close();
    }
    createAccount(username, key, dob, password, callbacks);
  };
  // Login and submit clear this handler first, so it stands for the user closing the modal without
  // signing up.
  signupModal_->didClose = [this, alive, callbacks](Modal&) {
    if (alive.expired()) return;
    removeSignUpButtons();
    signupModal_.reset();
    run(callbacks.cancel);
  };
}

void MenuStartup::createAccount(const std::string& username, const std::string& key, const std::string& dob,
                                const std::string& password, const startup::SignUpCallbacks& callbacks) {
  menu_.showLoading("Creating account");
  std::weak_ptr<bool> alive = alive_;
  requests_.add(world_.require<SystemApi>(access_).signUp(
      username, key, dob, password,
      [this, alive, username, key, dob, password, callbacks](std::optional<ApiError> err,
                                                             std::optional<CredentialsRecord> credentials) {
        if (alive.expired()) return;
        if (!err && credentials) {
          // Must come before success, since the account check that follows reports loggedOut when
          // no credentials are stored. The reply supplies the id and token; the name is the one
          // typed in.
          world_.platform().accounts().storeCredentials(access_, {credentials->userId, credentials->token, username});
          world_.platform().accounts().sendUsageEvent(access_, "ACCOUNT_CREATED");
          return run(callbacks.success);
        }
        menu_.hideLoading();
        AlertConfig config;
        config.message = std::string(kSorry);
        config.positiveLabel = "Retry";
        // The entered values are captured by copy, so a retry sends them again without reopening
        // the form.
        config.positiveCallback = [this, username, key, dob, password, callbacks] {
          createAccount(username, key, dob, password, callbacks);
        };
        config.neutralLabel = "Cancel";
        config.neutralCallback = [callbacks] { run(callbacks.error); };
        menu_.showAlert(config);
      }));
}

// open means that a platform screen covers the menu, so it hides the elements. Outside the sign-up
// screen there is nothing to switch.
void MenuStartup::refreshDisplay(bool open) {
  if (!signupShown_) return;
  std::vector<UINodePtr> nodes = {helpButton_, loginButton_};
  if (signupModal_) {
    open ? signupModal_->hide() : signupModal_->show();
    // The terms node is switched separately from the modal, together with the two buttons.
    nodes.push_back(signupModal_->terms);
  }
  for (const auto& n : nodes) {
    if (!n || n->isRemoved()) continue;
    open ? n->hide() : n->show();
  }
}

}  // namespace oblar
