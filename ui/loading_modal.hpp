// The loading window: a message over three pulsing cubes in a popup, without buttons.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "ui/modal_popup_window.hpp"

namespace oblar {

namespace popup {

// The loading window's node: a transparent frame as wide as the message (200 at least) over
// a band of three cubes, each pulsing 0.5 radian behind its left neighbour.
class LoadingNode {
 public:
  static constexpr std::array<double, 3> kStartPhases{1.5, 1.0, 0.5};
  static constexpr double kPulseSpeed = 6;
  // Cubes are drawn at this world depth, in front of every UI node.
  static constexpr double kCubeDepth = 20;

  static std::shared_ptr<LoadingNode> create(World& world, UIKitInstance& ui, const std::string& text);

  const std::shared_ptr<FrameNode>& node() const { return node_; }
  const std::shared_ptr<TextNode>& label() const { return label_; }
  const std::array<std::shared_ptr<ShapeNode>, 3>& cubes() const { return cubes_; }

  // Wraps the message, places it and the cubes.
  void refresh();

 private:
  explicit LoadingNode(World& world) : world_(world) {}
  Vec2 size() const;
  void putCubesInFront();

  World& world_;
  std::shared_ptr<FrameNode> node_;
  std::shared_ptr<TextNode> label_;
  std::array<std::shared_ptr<ShapeNode>, 3> cubes_;
};

}  // namespace popup

class LoadingModal : public PopupWindow {
 public:
  LoadingModal(Key key, World& world, UIKitInstance& ui, std::shared_ptr<popup::LoadingNode> loading)
      : PopupWindow(key, world, ui), loading_(std::move(loading)) {}

  // Replaces the message; the window sizes itself and is placed again.
  void setText(const std::string& text);

  const std::shared_ptr<FrameNode>& contentNode() const { return loading_->node(); }
  const std::shared_ptr<TextNode>& label() const { return loading_->label(); }
  const std::array<std::shared_ptr<ShapeNode>, 3>& cubes() const { return loading_->cubes(); }

 private:
  std::shared_ptr<popup::LoadingNode> loading_;
};

class LoadingModalModule {
 public:
  static constexpr std::string_view kName = "loading_modal";

  explicit LoadingModalModule(World& world);

  // A loading window of `text` on `uikit` (the shared instance when null).
  std::shared_ptr<LoadingModal> create(const std::string& text, UIKitInstance* uikit = nullptr);

 private:
  World& world_;
};

}  // namespace oblar
