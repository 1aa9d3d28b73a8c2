// The profile screen: a user's avatar beside a panel of facts (username, bio, social links,
// friends, join date). On the local user's profile the bottom bar holds the edit switch, the
// three mode buttons and the coin balance; on another user's the friend button and "✨ Show
// Creations". Edit mode's panels (bio and links, face colours, outfit) replace the facts
// panel beside the avatar.
//
// The screen is a modal content; panels are frames with a C++ object beside them that lays
// them out within the size the screen gives. Answers and timers hold the screen and its nodes
// by weak_ptr; a delayed colour save holds only its values and still goes after a close.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "content/item_details.hpp"
#include "platform/http.hpp"
#include "platform/timers.hpp"
#include "platform/value.hpp"
#include "play/avatar.hpp"
#include "ui/modal.hpp"

namespace oblar {

class World;
class SystemAccess;
class SystemApi;
class Api;
class LocalEventListener;
class UIAvatarNode;
class ShellLinks;
class ProfileContent;
class ProfileModule;
struct Theme;

struct ProfileConfig {
  bool isLocal = true;
  std::string userID{};
  std::string username{};
  // The shared instance when null.
  UIKitInstance* uikit = nullptr;

  // A script's table over the defaults: a key whose value has another type is ignored.
  // Raises "profile:create(config): config should be a table" for a value that is neither
  // absent nor a table.
  static ProfileConfig merge(const Value& table, UIKitInstance* uikit = nullptr);
};

// The screen's record of the shown user.
struct ProfileUserInfo {
  std::string bio, discord, tiktok, x, github;
  std::int64_t nbFriends = 0;
  std::optional<std::string> created;

  std::string& handle(std::string_view key);
};

namespace profile {

inline constexpr double AVATAR_MAX_SIZE = 300;
inline constexpr double AVATAR_MIN_SIZE = 150;
inline constexpr double CONTENT_MAX_WIDTH = 400;
inline constexpr double kDragFactor = 0.02;
inline constexpr double kMaxPitch = 0.4 * 3.14159265358979323846;

// One row of the social link table.
struct SocialLink {
  std::string_view key, icon, prefix;
};
inline constexpr std::array<SocialLink, 4> kSocialLinks = {{
    {"discord", "👾", "@"},
    {"tiktok", "🇹", "@"},
    {"x", "🇽", "@"},
    {"github", "🇬", ""},
}};

// "🇽 @name", or the icon alone for an empty handle.
std::string linkText(const SocialLink& link, std::string_view handle);
// The profile page of a handle (percent-encoded as one path segment); absent for Discord,
// whose button copies the handle, and for an address that is not http(s).
std::optional<std::string> linkAddress(const ShellLinks& links, std::string_view key, std::string_view handle);
// "📰 March 2023"; "📰" when the date is absent or unreadable.
std::string joinDateText(const std::optional<std::string>& created);
// "💰 12" (floored), or "💰 ⚠️" for a failed or unusable answer.
std::string coinText(bool failed, std::optional<double> total);

// The friend button's text for the two flags; absent while one is unset.
std::optional<std::string> friendButtonText(std::optional<bool> friends, std::optional<bool> requestSent);
inline constexpr std::string_view kAddFriend = "Add as Friend ➕";
inline constexpr std::string_view kRequestSent = "Request sent!";
inline constexpr std::string_view kFriends = "Friends ❤️";

// The size the screen gives the panel first: the avatar keeps min(300, a quarter of the long
// side), at least 150.
Vec2 panelRoom(double width, double height);
// The arrangement for a panel of A x B (margins included) in W x H.
struct Arrangement {
  bool landscape = true;
  double avatarSize = 0;
  Vec2 size;
};
Arrangement arrange(double width, double height, double panelWidth, double panelHeight);

// The X input's rule: "@" alone becomes empty; a text without a leading "@" gets one.
std::string xInputText(std::string_view text);
// What an input's text stores: X without its leading "@", the others as typed.
std::string storedHandle(std::string_view key, std::string_view text);

// The preview's rotation after a drag: yaw -= dx * 0.02, pitch += dy * 0.02, clamped.
EulerRotation dragRotation(const EulerRotation& angles, double dx, double dy);

}  // namespace profile

// A panel beside the avatar: the info view, an editor or the colour-picker panel.
class ProfilePanel {
 public:
  virtual ~ProfilePanel() = default;
  const std::shared_ptr<FrameNode>& node() const { return node_; }
  // Lays the panel out within the size given; it may change its own size.
  virtual void refresh(double width, double height) = 0;

 protected:
  std::shared_ptr<FrameNode> node_;
};
using ProfilePanelPtr = std::shared_ptr<ProfilePanel>;

// The facts panel, built once.
class ProfileInfoNode : public ProfilePanel {
 public:
  std::shared_ptr<TextNode> username, bio;
  std::array<std::shared_ptr<ButtonNode>, 4> links;
  std::shared_ptr<TextNode> trophies, friends, joined;

  // Refills from the record; nothing once removed.
  void setUserInfo(const ProfileUserInfo& info);
  void refresh(double width, double height) override;

 private:
  friend class ProfileContent;
  ProfileInfoNode(World& world, UIKitInstance& ui, const std::string& name);
  World& world_;
  double p_ = 6;
};

// The profile screen.
class ProfileContent : public ModalContent {
 public:
  ~ProfileContent();

  bool isLocal() const { return isLocal_; }
  const std::string& userID() const { return userID_; }
  const std::string& username() const { return username_; }
  ProfileUserInfo userInfo;

  const std::shared_ptr<FrameNode>& profileNode() const { return profileNode_; }
  const std::shared_ptr<ProfileInfoNode>& infoNode() const { return info_; }
  const ProfilePanelPtr& activePanel() const { return active_; }
  const std::shared_ptr<UIAvatarNode>& avatarNode() const { return avatar_; }
  const std::string& preferredLayout() const { return preferredLayout_; }
  const EulerRotation& avatarRot() const { return avatarRot_; }
  std::optional<bool> friendsFlag() const { return friends_; }
  std::optional<bool> requestSentFlag() const { return requestSent_; }
  bool listening() const { return dragListener_ != nullptr; }

  // Local profile: the edit switch and the mode buttons ("✏️", "🙂", "👤"), the coin button.
  std::shared_ptr<ButtonNode> editButton, infoModeButton, faceModeButton, outfitModeButton, coinButton;
  // Another user's profile; the friend button is null for a guest.
  std::shared_ptr<ButtonNode> friendButton, creationsButton;

  // Replaces the panel: the info view is hidden, any other panel removed.
  void setActiveNode(const ProfilePanelPtr& panel);
  // The screen layout: the panel within the room it is given, then the arrangement; gives the
  // content size. Nothing (absent) while no panel is active.
  std::optional<Vec2> refresh();
  // Places the panel and the preview in the node's final size.
  void place();

  // Edit mode.
  void toggleEditOptions();
  void openInfoEditor();
  void openFaceEditor();
  void openOutfitEditor();
  bool editing() const { return editing_; }

 private:
  friend class ProfileModule;
  friend class ProfileFaceEditor;
  friend class ProfileOutfitEditor;
  friend class ProfileInfoEditor;
  ProfileContent(World& world, const SystemAccess& access) : world_(world), access_(access) {}

  void build(const ProfileConfig& config);
  void buildLocalButtons();
  void buildOtherButtons();
  void becomeActive();
  void resignActive();
  void fetchUserInfo();
  void askBalance();
  void askFriends();
  void showFriendState();
  void sendFriendRequest();
  void onDrag(double dx, double dy);
  void selectMode(const std::shared_ptr<ButtonNode>& mode);
  // "❌ " + the error on the console and in the menu's alert.
  void reportFailure(const std::string& error) const;
  UIKitInstance& ui() const { return *ui_; }
  std::weak_ptr<ProfileContent> weakSelf() {
    return std::static_pointer_cast<ProfileContent>(shared_from_this());
  }

  World& world_;
  const SystemAccess& access_;
  UIKitInstance* ui_ = nullptr;
  std::shared_ptr<const Theme> theme_;
  bool isLocal_ = true;
  std::string userID_, username_;
  std::shared_ptr<FrameNode> profileNode_;
  std::shared_ptr<ProfileInfoNode> info_;
  ProfilePanelPtr active_;
  std::shared_ptr<UIAvatarNode> avatar_;
  std::string preferredLayout_ = "landscape";
  EulerRotation avatarRot_{0, 3.14159265358979323846, 0};
  std::shared_ptr<LocalEventListener> dragListener_, loadedListener_;
  RequestHandle infoRequest_;
  std::optional<bool> friends_, requestSent_;
  bool editing_ = false;
};
using ProfileContentPtr = std::shared_ptr<ProfileContent>;

// Failures of the profile's saves: "❌ " + the error on the console and, when the menu is
// loaded, in its alert.
void reportProfileFailure(World& world, const SystemAccess& access, const std::string& error);

// The details' author button: the author's profile, on the instance the request names.
ProfileFactory authorProfile(World& world, const SystemAccess& access);

class ProfileModule {
 public:
  static constexpr std::string_view kName = "profile";
  ProfileModule(World& world, const SystemAccess& access);

  // Raises "profile:create(config): config.userID should be a valid userID" for another
  // user's profile without a user ID or a username.
  ProfileContentPtr create(const ProfileConfig& config = {});
  ProfileContentPtr create(const Value& config) { return create(ProfileConfig::merge(config)); }

 private:
  World& world_;
  const SystemAccess& access_;
};

}  // namespace oblar
