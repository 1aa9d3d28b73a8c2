// The avatar model: a user's whole body (`AvatarBody`) for players and previews, or a head
// alone for the small heads of the interface, coloured and dressed from the user's avatar
// record; the colour presets of the face editors; and the colour setters and getters that
// every avatar view shares.
//
// A body is built at once from the app bundle's template and animated (Idle); its colours and
// wearables follow when the web service and the item store answer. Nothing keeps a body
// alive but its owner: the answers, the frame listeners and the animations hold it weakly.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/api_records.hpp"
#include "core/localevent.hpp"
#include "platform/voxel_shape.hpp"
#include "play/animations.hpp"

namespace oblar {

class World;

// One skin preset: main and secondary skin, nose and mouth, all opaque.
struct SkinColorSet {
  RgbaColor skin1;
  RgbaColor skin2;
  RgbaColor nose;
  RgbaColor mouth;
  bool operator==(const SkinColorSet&) const = default;
};

// A whole avatar: the root is the body template's Body part, every other part a named
// descendant of it.
class AvatarBody : public EditableVoxelShape {
 public:
  using DidLoad = std::function<void(std::optional<std::string> err, const std::shared_ptr<AvatarBody>& body)>;

  ~AvatarBody() override;

  // The Head part (`_Head`); null when the template has none.
  const std::shared_ptr<VoxelShape>& head() const { return head_; }
  // "Walk", "Idle", "SwingRight", "SwingLeft".
  const AnimationsPtr& animations() const { return animations_; }

  // Called once when loading ends: (error text) after a failed record, (absent, body) after
  // the fourth wearable. Set it any time before the answers arrive.
  DidLoad didLoad;

 private:
  friend class AvatarModule;
  explicit AvatarBody(const VoxelShape& root) : EditableVoxelShape(root) {}

  std::shared_ptr<VoxelShape> head_;
  AnimationsPtr animations_;
  LocalEventListenerPtr stanceListener_;
};

using AvatarBodyPtr = std::shared_ptr<AvatarBody>;

// The body a player wears: the one slot the avatar loading fills and the player's Avatar
// reads. Null when the player has none.
AvatarBodyPtr avatarBodyOf(const SceneObject& player);
void setAvatarBody(SceneObject& player, AvatarBodyPtr body);

// The part of that name on a wearer: a named descendant of a player's avatar body (or of the
// wearer itself). Null when there is none.
SceneObjectPtr findBodyPart(const SceneObject& wearer, std::string_view name);

// The `avatar` module.
class AvatarModule {
 public:
  static constexpr std::string_view kName = "avatar";
  using HeadCallback = std::function<void(std::optional<std::string> err, std::shared_ptr<VoxelShape> head)>;

  static constexpr int SKIN_1_PALETTE_INDEX = 1;
  static constexpr int SKIN_2_PALETTE_INDEX = 2;
  static constexpr int MOUTH_PALETTE_INDEX = 4;
  static constexpr int EYES_PALETTE_INDEX = 6;
  static constexpr int NOSE_PALETTE_INDEX = 7;
  static constexpr int EYES_DARK_PALETTE_INDEX = 8;
  // How much darker the second eye slot is.
  static constexpr double kEyesDarkDiff = -0.15;

  static constexpr std::string_view kBodyTemplate = "tarmel.multiavatar";
  static constexpr std::string_view kHeadTemplate = "oswinde.head_skin2_v2";

  // In the order a whole avatar is coloured.
  static constexpr std::array<std::string_view, 10> bodyPartsNames = {
      "Head", "Body", "RightArm", "RightHand", "LeftArm", "LeftHand", "RightLeg", "LeftLeg", "RightFoot", "LeftFoot"};
  static constexpr std::array<std::string_view, 4> kAnimationNames = {"Walk", "Idle", "SwingRight", "SwingLeft"};

  // Loads the head template from the app bundle.
  explicit AvatarModule(World& world);

  const std::vector<RgbaColor> eyesColors;
  const std::vector<SkinColorSet> skinColors;

  // A new body for the user, returned at once (Idle playing, template colours, no wearables).
  // Raises a ScriptError when the app bundle lacks the body template.
  AvatarBodyPtr get(std::string_view usernameOrId);
  // A copy of the head template, coloured and given its hair by prepareHead.
  void getPlayerHead(std::string_view usernameOrId, HeadCallback callback);
  // Colours the head from the user's record and attaches the hair; callback(error text) or
  // callback(absent, head).
  void prepareHead(const std::shared_ptr<VoxelShape>& head, std::string_view usernameOrId, HeadCallback callback);

  // Writes the skins into the part's slots by its name's rule; absent colours, slots the shape
  // lacks and an absent shape are skipped.
  static void setBodyPartColor(std::string_view name, VoxelShape* shape, const std::optional<RgbaColor>& skin1,
                               const std::optional<RgbaColor>& skin2);
  // Colours a whole avatar (a player, a body, a node's object): the skins when both are
  // given, then the nose and the mouth when given.
  void setSkinColor(SceneObject& player, const std::optional<RgbaColor>& skin1, const std::optional<RgbaColor>& skin2,
                    const std::optional<RgbaColor>& nose, const std::optional<RgbaColor>& mouth);
  void setHeadColors(SceneObject& head, const std::optional<RgbaColor>& skin1, const std::optional<RgbaColor>& skin2,
                     const std::optional<RgbaColor>& nose, const std::optional<RgbaColor>& mouth);

  // Each works on the Head of what it is given (a player, a body, a node's object) or on a
  // head shape itself. The getters give absent when there is no head or no such slot.
  void setEyesColor(const SceneObject& playerOrHead, const std::optional<RgbaColor>& color);
  std::optional<RgbaColor> getEyesColor(const SceneObject& playerOrHead) const;
  // An absent colour prints "Error: setNoseColor second argument must be of type Color.".
  void setNoseColor(const SceneObject& playerOrHead, const std::optional<RgbaColor>& color);
  std::optional<RgbaColor> getNoseColor(const SceneObject& playerOrHead) const;
  // An absent colour prints "Error: setMouthColor second argument must be of type Color.".
  void setMouthColor(const SceneObject& playerOrHead, const std::optional<RgbaColor>& color);
  std::optional<RgbaColor> getMouthColor(const SceneObject& playerOrHead) const;

  // The head of a player, a body or a node's object, or the object itself when it is a shape.
  static std::shared_ptr<VoxelShape> headOf(const SceneObject& playerOrHead);
  // A record colour as an opaque colour: each component rounded down, then kept to 0-255.
  static RgbaColor colorOf(const ColorRecord& record);
  // Writes the eye colour and its darker shade into a head's slots.
  static void writeEyes(VoxelShape& head, const RgbaColor& color);

  const std::shared_ptr<VoxelShape>& headTemplate() const { return headTemplate_; }

 private:
  void buildAnimations(AvatarBody& body);
  void colour(AvatarBody& body, const AvatarRecord& record);
  void dress(const AvatarBodyPtr& body, const AvatarRecord& record);

  World& world_;
  std::shared_ptr<VoxelShape> headTemplate_;
};

// The four animations of a body, bound to its parts.
namespace avatar_animations {
KeyframeAnimationPtr walk(const SceneObjectPtr& body);
KeyframeAnimationPtr idle(const SceneObjectPtr& body);
KeyframeAnimationPtr swingRight(const SceneObjectPtr& body);
KeyframeAnimationPtr swingLeft(const SceneObjectPtr& body);
}  // namespace avatar_animations

}  // namespace oblar
