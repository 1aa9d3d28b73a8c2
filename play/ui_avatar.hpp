// Avatars as UI kit nodes: square nodes showing a user's head (the small heads of the top
// bar, chat and friends) or whole avatar (the profile's preview), a head cache for the life of
// the world, and colour setters that recolour a node's avatar and the local player's at once.
//
// A node is returned at once and fills in when its head or body arrives, at the side it has
// then. Each node shows its own copy; the cached heads are never shown themselves.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/players.hpp"
#include "play/avatar.hpp"
#include "ui/uikit.hpp"

namespace oblar {

class World;
class UIAvatar;

struct HeadConfig {
  // Fetch the head again, even when it is cached.
  bool ignoreCache = false;
};

struct BodyConfig {
  // Show the local player's avatar.
  bool localPlayer = false;
};

// A transparent frame that stays square, showing a head or a body. The frame's size hooks own
// this object, so it lives as long as the frame.
class UIAvatarNode : public std::enable_shared_from_this<UIAvatarNode> {
 public:
  // The frame; null once it was removed.
  std::shared_ptr<FrameNode> node() const { return node_.lock(); }
  // The shape node showing the head or the body; null until it arrived.
  const std::shared_ptr<ShapeNode>& head() const { return head_; }
  const std::shared_ptr<ShapeNode>& body() const { return body_; }
  double side() const { return side_; }
  // The fetched body of another user while it waits to be copied; null afterwards.
  const AvatarBodyPtr& pendingBody() const { return pending_; }

  // Only nodes of the local player refresh.
  bool canRefresh() const { return localPlayer_; }
  // Shows a fresh copy of the local player's avatar in place of the shown one, keeping its
  // parent, position, rotation and width.
  void refresh();

 private:
  friend class UIAvatar;
  UIAvatarNode(UIAvatar& module, double side) : module_(module), side_(side) {}
  void install(const std::shared_ptr<FrameNode>& frame);
  void resize(double value, bool height);
  // A spherized shape node of a copy of the shape under the frame, at the side given.
  std::shared_ptr<ShapeNode> show(const std::shared_ptr<VoxelShape>& copy, double width, bool lookAhead);

  UIAvatar& module_;
  std::weak_ptr<FrameNode> node_;
  double side_;
  bool localPlayer_ = false;
  std::shared_ptr<ShapeNode> head_;
  std::shared_ptr<ShapeNode> body_;
  // The fetched body, held until it has been copied.
  AvatarBodyPtr pending_;
};

using UIAvatarNodePtr = std::shared_ptr<UIAvatarNode>;

// The `ui_avatar` module.
class UIAvatar {
 public:
  static constexpr std::string_view kName = "ui_avatar";
  static constexpr double DEFAULT_SIZE = 30;
  static constexpr int EYES_PALETTE_INDEX = AvatarModule::EYES_PALETTE_INDEX;
  static constexpr int EYES_DARK_PALETTE_INDEX = AvatarModule::EYES_DARK_PALETTE_INDEX;
  static constexpr int NOSE_PALETTE_INDEX = AvatarModule::NOSE_PALETTE_INDEX;
  static constexpr int MOUTH_PALETTE_INDEX = AvatarModule::MOUTH_PALETTE_INDEX;

  // A username, or a player whose username is taken.
  using HeadSource = std::variant<std::string, PlayerObjectPtr>;

  explicit UIAvatar(World& world);

  // Each builds on the given instance, the shared one when null.
  UIAvatarNodePtr getHead(const std::string& usernameOrId, std::optional<double> size = std::nullopt,
                          UIKitInstance* uikit = nullptr, const HeadConfig& config = {});
  UIAvatarNodePtr get(const std::string& usernameOrId, std::optional<double> size = std::nullopt,
                      const BodyConfig& config = {}, UIKitInstance* uikit = nullptr);

  // Fetches and caches the heads of the users not cached yet; failures are ignored.
  void preloadHeads(const std::vector<HeadSource>& players);
  void preloadHeads(const HeadSource& player) { preloadHeads(std::vector<HeadSource>{player}); }
  void clearCache() { cache_.clear(); }
  // The cached head of a name; null when there is none.
  std::shared_ptr<VoxelShape> cachedHead(const std::string& key) const;

  // The node's avatar, then the local player's (when there is one).
  void setSkinColor(const UINode& node, const std::optional<RgbaColor>& skin1, const std::optional<RgbaColor>& skin2,
                    const std::optional<RgbaColor>& nose, const std::optional<RgbaColor>& mouth);
  void setEyesColor(const UINode& node, const std::optional<RgbaColor>& color);
  void setNoseColor(const UINode& node, const std::optional<RgbaColor>& color, bool ignorePlayer = false);
  void setMouthColor(const UINode& node, const std::optional<RgbaColor>& color, bool ignorePlayer = false);

 private:
  friend class UIAvatarNode;
  UIAvatarNodePtr makeNode(double side, UIKitInstance* uikit);
  SceneObjectPtr localPlayer() const;
  // The head a node shows, reached by its part name.
  static std::shared_ptr<VoxelShape> nodeHead(const UINode& node);

  World& world_;
  AvatarModule& avatar_;
  UIKit& kit_;
  std::map<std::string, std::shared_ptr<VoxelShape>, std::less<>> cache_;
};

}  // namespace oblar
