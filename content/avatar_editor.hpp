// The avatar editor screens that world scripts show: a menu titled "Edit Profile", a bio-and-
// links screen, a face screen with a colour-picker screen, an outfit screen and a picture
// taker. They edit what the profile's edit modes edit, with the same rows and web calls, but
// save colours at every pick, save the handles with one button and announce nothing.
//
// The module acts for the signed-in user through the privileged client, which it keeps to
// itself: a world script gets screens, never the client or the privileged interface.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "content/profile_edit.hpp"
#include "ui/modal.hpp"

namespace oblar {

class AvatarEditor;
class AvatarEditorModule;

struct AvatarEditorConfig {
  std::string bio{}, discord{}, tiktok{}, x{}, github{};
  // The shared instance when null.
  UIKitInstance* uikit = nullptr;
};

namespace avatar_editor {
inline constexpr double headRotSensitivity = 0.02;
inline constexpr double bodyRotSensitivity = 0.02;
inline constexpr double headMaxRotX = 0.2 * 3.14159265358979323846;
inline constexpr double bodyMaxRotX = 0.4 * 3.14159265358979323846;
inline constexpr double kMenuMaxWidth = 300;
inline constexpr double kInfoMaxWidth = 400;
inline constexpr double maxButtonsWidth = 400;
inline constexpr double kPickerMaxWidth = 500;
inline constexpr double kPickerMaxHeight = 300;
inline constexpr double kGridShare = 0.67;
inline constexpr double kFlashTime = 0.05;
inline constexpr double kHiddenTime = 0.2;

// yaw -= dx * 0.02, pitch -= dy * 0.02 clamped to the limit.
EulerRotation dragRotation(const EulerRotation& angles, double dx, double dy, double maxPitch);
// The handles that differ from the configuration's: X without its "@".
UserInfoPatch changedHandles(const AvatarEditorConfig& config, const std::array<std::string, 4>& inputs);
}  // namespace avatar_editor

class AvatarEditorMenu : public ModalContent {
 public:
  std::shared_ptr<ButtonNode> bioButton, faceButton, outfitButton, pictureButton;
  const std::shared_ptr<AvatarEditor>& editor() const { return editor_; }

 private:
  friend class AvatarEditor;
  std::shared_ptr<AvatarEditor> editor_;
};

class AvatarEditorInfoScreen : public ModalContent {
 public:
  InfoEditRows rows;
  std::shared_ptr<ButtonNode> doneButton;
};

class AvatarEditorFaceScreen : public ModalContent {
 public:
  FaceRows rows;
  std::shared_ptr<UIAvatarNode> head;
  EulerRotation rot;
  bool listening() const { return drag_ != nullptr; }

 private:
  friend class AvatarEditor;
  std::shared_ptr<LocalEventListener> drag_;
};

class AvatarEditorPickerScreen : public ModalContent {
 public:
  std::string part;
  std::shared_ptr<ColorPickerInstance> picker;
};

class AvatarEditorOutfitScreen : public ModalContent {
 public:
  ItemGridPtr grid;
  std::shared_ptr<PagesNode> pager;
  std::shared_ptr<UIAvatarNode> preview;
  EulerRotation rot;
  const std::string& slot() const { return *slot_; }
  bool listening() const { return drag_ != nullptr; }

 private:
  friend class AvatarEditor;
  std::shared_ptr<LocalEventListener> drag_;
  std::shared_ptr<std::string> slot_ = std::make_shared<std::string>("hair");
};

// One set of screens over one configuration.
class AvatarEditor : public std::enable_shared_from_this<AvatarEditor> {
 public:
  const AvatarEditorConfig& config() const { return config_; }
  // The bio last entered on the bio-and-links screen; the configuration's at first.
  const std::string& bio() const { return bio_; }

  std::shared_ptr<AvatarEditorMenu> createTopLevelMenu();
  std::shared_ptr<AvatarEditorInfoScreen> createEditInfoMenu();
  std::shared_ptr<AvatarEditorFaceScreen> createFaceMenu();
  // For "eyes", "nose" or "mouth"; each pick goes to onPick.
  std::shared_ptr<AvatarEditorPickerScreen> createColorPickerMenu(std::string part,
                                                                   std::function<void(const RgbaColor&)> onPick = {});
  std::shared_ptr<AvatarEditorOutfitScreen> createOutfitMenu();
  // The picture sequence of "📸 Take picture!".
  void takePicture();

 private:
  friend class AvatarEditorModule;
  AvatarEditor(World& world, const SystemAccess& access, AvatarEditorConfig config);
  UIKitInstance& ui() const { return *ui_; }
  void fail(const std::string& error) const;
  void patchAvatar(const AvatarRecord& change) const;
  void listenDrag(std::shared_ptr<LocalEventListener>& slot, std::function<void(double, double)> turn);
  static void stopListening(std::shared_ptr<LocalEventListener>& slot);

  World& world_;
  const SystemAccess& access_;
  AvatarEditorConfig config_;
  UIKitInstance* ui_;
  std::shared_ptr<const Theme> theme_;
  std::string bio_;
};

class AvatarEditorModule {
 public:
  static constexpr std::string_view kName = "avatar_editor";
  AvatarEditorModule(World& world, const SystemAccess& access);

  // The menu screen; the caller shows it in a modal.
  std::shared_ptr<AvatarEditorMenu> create(const AvatarEditorConfig& config = {});

 private:
  World& world_;
  const SystemAccess& access_;
};

}  // namespace oblar
