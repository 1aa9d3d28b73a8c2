// The one-line text input: a bordered field that takes the focus when tapped, edits its text
// from key presses, submits on Return and passes the up and down arrows to its owner.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ui/uikit_kinds.hpp"

namespace oblar {

class DeviceBridge;
class LocalEventListener;

struct TextInputConfig {
  // Shows one "*" per byte in place of the text.
  bool password = false;
  // The size class of the texts: "default", "big" or "small".
  std::string textSize = "default";
};

// One colour set of a text input.
struct TextInputColors {
  RgbaColor background;
  RgbaColor border;
  RgbaColor text;
  RgbaColor placeholder;
};

class TextInputNode : public UINode {
 public:
  std::string_view typeName() const override { return "textInputNode"; }

  // The parts: the border (the only hittable part), the background, the clipping container,
  // the placeholder, the clear text, the mask (password inputs only) and the cursor.
  const std::shared_ptr<FrameNode>& border() const { return border_; }
  const std::shared_ptr<FrameNode>& background() const { return background_; }
  const std::shared_ptr<FrameNode>& textContainer() const { return textContainer_; }
  const std::shared_ptr<TextNode>& placeholder() const { return placeholder_; }
  const std::shared_ptr<TextNode>& hiddenString() const { return hiddenString_; }
  const std::shared_ptr<FrameNode>& cursor() const { return cursor_; }
  // The cursor's blink phase.
  bool cursorShown() const { return cursorShown_; }

  uikit::State state() const { return state_; }
  bool disabled() const { return disabled_; }
  bool isFocused() const { return state_ == uikit::State::Focused; }

  // Takes the focus from any other input, shows the virtual keyboard and listens to keys.
  void focus();
  void enable();
  void disable();

  // True while the clear text is not shown.
  bool isTextHidden() const;
  // Shows the clear text and hides the mask.
  void showText();
  // Hides the clear text and shows the mask (an input without mask then looks empty).
  void hideText();

  const TextInputColors& colors() const { return colors_; }
  const TextInputColors& colorsPressed() const { return colorsPressed_; }
  const TextInputColors& colorsFocused() const { return colorsFocused_; }
  const TextInputColors& colorsDisabled() const { return colorsDisabled_; }
  // Set a colour set from a background (the border is a shade of it), a text and a placeholder
  // colour; an absent colour keeps that part.
  void setColor(std::optional<RgbaColor> background, std::optional<RgbaColor> text = std::nullopt,
                std::optional<RgbaColor> placeholder = std::nullopt, bool doNotRefresh = false);
  void setColorPressed(std::optional<RgbaColor> background, std::optional<RgbaColor> text = std::nullopt,
                       std::optional<RgbaColor> placeholder = std::nullopt, bool doNotRefresh = false);
  void setColorFocused(std::optional<RgbaColor> background, std::optional<RgbaColor> text = std::nullopt,
                       std::optional<RgbaColor> placeholder = std::nullopt, bool doNotRefresh = false);
  void setColorDisabled(std::optional<RgbaColor> background, std::optional<RgbaColor> text = std::nullopt,
                        std::optional<RgbaColor> placeholder = std::nullopt, bool doNotRefresh = false);

  // Owner callbacks. onTextChange runs after every change of the text, typed or written.
  Callback onTextChange;
  Callback onFocus;
  Callback onFocusLost;
  Callback onSubmit;
  Callback onUp;
  Callback onDown;

 protected:
  friend class UIKitInstance;
  TextInputNode(const std::shared_ptr<UIKitInstance>& ui, SceneObjectPtr object);
  void build(const std::string& text, const std::string& placeholder, const TextInputConfig& config);
  void clearKind() override;

 private:
  // Gives up the focus: idle again, no tick, no key listener (the keyboard hidden when asked),
  // then onFocusLost. The caller clears the kit's focused input.
  void unfocus(bool hideKeyboard = true);
  bool onKey(const std::string& character, int keyCode, int modifiers, bool down);
  void edit(std::string text);
  void setClearText(std::string text);
  void setTextShown(bool shown);
  void blink(double dt);
  void setDisabled(bool disabled);
  void refreshLayout();
  void refreshColor();
  void setColorSet(TextInputColors& set, std::optional<RgbaColor> background, std::optional<RgbaColor> text,
                   std::optional<RgbaColor> placeholder, bool doNotRefresh);
  // The size the clear text takes on screen, whether it is shown or not.
  Vec2 clearTextSize() const;
  DeviceBridge& device() const;

  std::shared_ptr<FrameNode> border_;
  std::shared_ptr<FrameNode> background_;
  std::shared_ptr<FrameNode> textContainer_;
  std::shared_ptr<TextNode> placeholder_;
  // Holds the clear text only while it is shown.
  std::shared_ptr<TextNode> string_;
  std::shared_ptr<TextNode> hiddenString_;
  std::shared_ptr<FrameNode> cursor_;
  std::string clear_;
  bool clearShown_ = true;
  uikit::State state_ = uikit::State::Idle;
  bool disabled_ = false;
  TextInputColors colors_, colorsPressed_, colorsFocused_, colorsDisabled_;
  std::shared_ptr<LocalEventListener> keyboardListener_;
  double dt_ = 0;
  bool cursorShown_ = false;
  bool laying_ = false;
  bool built_ = false;
};

}  // namespace oblar
