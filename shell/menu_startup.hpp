// The menu's start-up checks and account flow: the title screen, and after a tap the minimum
// app version, the login-key step and the account check under the loading window, the sign-up
// screen for a user without credentials, and the completion that runs the OnAuthComplete
// callbacks. The menu loads it with itself; the operations work through the menu's own.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http.hpp"
#include "ui/uikit.hpp"

namespace oblar {

class LocalEventListener;
class MenuModule;
class SignupModal;
class SystemAccess;
class World;

namespace startup {

// Three numbers: the first run of three dot-separated groups of digits in a text.
using Version = std::array<int, 3>;
std::optional<Version> parseVersion(std::string_view text);
// Whether `app` is older than `minimum`.
bool isOlder(const Version& app, const Version& minimum);
std::string versionText(const Version& v);

struct VersionCallbacks {
  std::function<void()> success, networkError;
  std::function<void(const std::string& minimum, const std::string& current)> updateRequired;
};
struct AccountCallbacks {
  std::function<void()> success, loggedOut, error, accountIncomplete;
};
struct SignUpCallbacks {
  std::function<void()> success, error, cancel;
};

}  // namespace startup

class MenuStartup {
 public:
  static constexpr std::string_view kName = "menu_startup";
  static constexpr double kTitlePulse = 4;
  static constexpr double kLogoMaxWidth = 600, kLogoMaxHeight = 216;
  static constexpr double kBadgeDepth = -700;
  static constexpr std::string_view kSorry = "❌ Sorry, something went wrong.";
  static constexpr std::string_view kNetworkError = "❌ Network error ❌";
  static constexpr std::string_view kAnonymous =
      "⚠️ Anonymous account detected ⚠️\nAnonymous accounts aren't allowed anymore on Oblar.";

  MenuStartup(World& world, MenuModule& menu, const SystemAccess& access);
  ~MenuStartup();
  MenuStartup(const MenuStartup&) = delete;
  MenuStartup& operator=(const MenuStartup&) = delete;

  void showTitleScreen();
  void hideTitleScreen();
  // The whole flow, from a shown title screen.
  void skipTitleScreen();
  void versionCheck(const startup::VersionCallbacks& callbacks);
  void magicKeyCheck(const std::function<void()>& success, const std::function<void()>& failure);
  void accountCheck(const startup::AccountCallbacks& callbacks);
  void showSignUp(const startup::SignUpCallbacks& callbacks);

  // Hides or shows the sign-up screen's elements while a platform screen is open.
  void refreshDisplay(bool platformScreenOpen);

  const std::shared_ptr<FrameNode>& titleScreen() const { return titleScreen_; }
  const std::shared_ptr<ShapeNode>& logo() const { return logo_; }
  const std::shared_ptr<ShapeNode>& alpha() const { return alpha_; }
  const std::shared_ptr<TextNode>& pressAnywhere() const { return pressAnywhere_; }
  // While the sign-up screen is shown.
  const std::shared_ptr<SignupModal>& signupModal() const { return signupModal_; }
  const std::shared_ptr<ButtonNode>& helpButton() const { return helpButton_; }
  const std::shared_ptr<ButtonNode>& loginButton() const { return loginButton_; }
  bool signupShown() const { return signupShown_; }

 private:
  void layoutTitleScreen();
  void titleTick(double dt);
  void failed(std::string_view message);
  void accountOutcome();
  void afterSignUp();
  void complete();
  void removeSignUpButtons();
  void createAccount(const std::string& username, const std::string& key, const std::string& dob,
                     const std::string& password, const startup::SignUpCallbacks& callbacks);
  void placeCornerButtons();

  World& world_;
  MenuModule& menu_;
  const SystemAccess& access_;
  UIKitInstance& ui_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  std::shared_ptr<FrameNode> titleScreen_;
  std::shared_ptr<LocalEventListener> titleTick_;
  std::shared_ptr<ShapeNode> logo_, alpha_;
  std::shared_ptr<TextNode> pressAnywhere_;
  Vec2 logoNatural_;
  double phase_ = 0;

  std::shared_ptr<SignupModal> signupModal_;
  std::shared_ptr<ButtonNode> helpButton_, loginButton_;
  bool signupShown_ = false;
  RequestGroup requests_;
};

}  // namespace oblar
