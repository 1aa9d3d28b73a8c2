// The profile's edit modes: the bio-and-links editor, the face editor with its colour-picker
// panel and the outfit editor, and the rows they share with the avatar editor screens.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/item_grid.hpp"
#include "content/profile.hpp"
#include "platform/timers.hpp"
#include "shell/menu.hpp"
#include "ui/colorpicker.hpp"
#include "ui/pages.hpp"

namespace oblar {

class AvatarModule;

namespace profile {

inline constexpr double EDIT_INFO_CONTENT_MAX_WIDTH = 400;
inline constexpr double EDIT_FACE_CONTENT_MAX_WIDTH = 400;
inline constexpr double OUTFIT_MAX_WIDTH = 800;
inline constexpr double kSaveDelay = 1.0;
inline constexpr std::size_t kBioMaxLength = 140;
inline constexpr std::array<std::string_view, 4> kHandlePlaceholders = {"Discord username", "TikTok username",
                                                                        "X username", "GitHub username"};

// The avatar change of one part's colour: "eyes", "nose" or "mouth".
AvatarRecord colorChange(std::string_view part, const RgbaColor& color);
// The announcement of one part's colour.
AvatarUpdate colorUpdate(std::string_view part, const RgbaColor& color);
ColorRecord colorRecord(const RgbaColor& color);

// Opens the device's multiline editor for a bio; the instance takes no presses until it
// closes. Nothing when the device has no editor.
void openBioEditor(World& world, UIKitInstance& ui, const std::string& text,
                   std::function<void(const std::string&)> done);

// The wearable of an opened cell: nothing without repository or name; loaded into the slot of
// the local player, "Error: invalid item." when the wearables module gives none; otherwise the
// avatar PATCH, then `sent` at once and `saved` (error or none) with its answer.
void wearCell(World& world, const SystemAccess& access, const std::string& slot, const GridCell& cell,
              std::function<void()> sent, std::function<void(std::optional<std::string> error)> saved);

}  // namespace profile

// Titles, "Edit Bio" and a row of emoji and input a link, in the social link table's order.
struct InfoEditRows {
  std::shared_ptr<TextNode> bioTitle, socialTitle;
  std::shared_ptr<ButtonNode> editBio;
  std::array<std::shared_ptr<FrameNode>, 4> emojiFrames;
  std::array<std::shared_ptr<TextNode>, 4> emojis;
  std::array<std::shared_ptr<TextInputNode>, 4> inputs;

  // Inputs start from the handles (X shown with its "@").
  void build(UIKitInstance& ui, const Theme& theme, const UINodePtr& parent, const std::array<std::string, 4>& handles);
  double inputHeight() const { return inputs[0]->Height(); }
};

// The four face rows: skin presets, eye presets and picker, nose and mouth pickers.
struct FaceRows {
  std::array<std::shared_ptr<TextNode>, 4> labels;  // skin, eyes, nose, mouth
  std::vector<std::shared_ptr<ButtonNode>> skinButtons, eyeButtons;
  std::shared_ptr<ButtonNode> eyesPicker, nosePicker, mouthPicker, noseShape, mouthShape;

  void build(UIKitInstance& ui, const Theme& theme, const AvatarModule& avatar, const UINodePtr& parent,
             const RgbaColor& eyes, const RgbaColor& nose, const RgbaColor& mouth);
  double rowHeight() const { return skinButtons.front()->Height(); }
  double height(double p) const { return 4 * rowHeight() + 3 * p; }
  // Places the rows in the width W from the bottom-left corner.
  void layout(double width, double p);
};

// The local player's colour of a part, red when it has none.
RgbaColor localPartColor(World& world, std::string_view part);

class ProfileInfoEditor : public ProfilePanel {
 public:
  InfoEditRows rows;
  void refresh(double width, double height) override;

 private:
  friend class ProfileContent;
  ProfileInfoEditor(const std::shared_ptr<ProfileContent>& screen);
  void save(std::size_t row);
  std::weak_ptr<ProfileContent> screen_;
  World& world_;
  const SystemAccess& access_;
  double p_;
};

class ProfileFaceEditor : public ProfilePanel {
 public:
  FaceRows rows;
  void refresh(double width, double height) override;

  // Announce at once; PATCH now or, with a delay, 1.0 s later (cancelling the part's pending
  // save of this editor).
  void saveEyesColor(const RgbaColor& color, bool delayed = false) { saveColor(0, color, delayed); }
  void saveNoseColor(const RgbaColor& color, bool delayed = false) { saveColor(1, color, delayed); }
  void saveMouthColor(const RgbaColor& color, bool delayed = false) { saveColor(2, color, delayed); }
  const TimerHandle& pendingSave(int part) const { return pending_[part]; }

 private:
  friend class ProfileContent;
  ProfileFaceEditor(const std::shared_ptr<ProfileContent>& screen);
  void chooseSkin(const SkinColorSet& preset);
  void chooseEyes(const RgbaColor& color);
  void openPicker(int part);
  void saveColor(int part, const RgbaColor& color, bool delayed);
  std::weak_ptr<ProfileContent> screen_;
  World& world_;
  const SystemAccess& access_;
  double p_;
  std::array<TimerHandle, 3> pending_;
};

class ProfileColorPickerPanel : public ProfilePanel {
 public:
  struct Config {
    std::string title;
    std::optional<RgbaColor> color;
    std::function<void(const RgbaColor&)> onPick;
    std::function<void(const RgbaColor&)> onDone;
  };
  std::shared_ptr<TextNode> title;
  std::shared_ptr<ColorPickerInstance> picker;
  void refresh(double width, double height) override;

 private:
  friend class ProfileContent;
  friend class ProfileFaceEditor;
  ProfileColorPickerPanel(World& world, UIKitInstance& ui, Config config);
  double p_;
};

class ProfileOutfitEditor : public ProfilePanel {
 public:
  ItemGridPtr grid;
  std::shared_ptr<PagesNode> pager;
  const std::string& slot() const { return *slot_; }
  void refresh(double width, double height) override;

 private:
  friend class ProfileContent;
  ProfileOutfitEditor(const std::shared_ptr<ProfileContent>& screen);
  void open(const GridCell& cell);
  std::weak_ptr<ProfileContent> screen_;
  World& world_;
  const SystemAccess& access_;
  double p_;
  std::shared_ptr<std::string> slot_ = std::make_shared<std::string>("hair");
};

}  // namespace oblar
