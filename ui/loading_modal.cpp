/*
 * Shows a message with three pulsing cubes in a popup. LoadingNode owns the label and cubes and
 * lays them out in refresh, which the popup receives as a callback and setText triggers through
 * refreshContent. The cubes animate by their own tick functions, independently of the layout.
 */
#include "ui/loading_modal.hpp"

#include <cmath>
#include <memory>

#include "platform/screen.hpp"
#include "ui/modal_popup.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

namespace popup {

namespace {

// Grows and shrinks the shape between half and one and a half times its size.
// The phase lives outside the function, which the world copies before each call.
SceneObject::TickFunction pulse(double start) {
  return [phase = std::make_shared<double>(start)](SceneObject& shape, double dt) {
    *phase += LoadingNode::kPulseSpeed * dt;
    // The sine keeps the scale within 0.5 to 1.5; a phase of 0 gives the natural size.
    const double s = 1 + 0.5 * std::sin(*phase);
    shape.setLocalScale({s, s, s});
  };
}

}  // namespace

std::shared_ptr<LoadingNode> LoadingNode::create(World& world, UIKitInstance& ui, const std::string& text) {
  auto l = std::shared_ptr<LoadingNode>(new LoadingNode(world));
  l->node_ = ui.createFrame();
  l->label_ = ui.createText(text, RgbaColor::white());
  l->label_->setParent(l->node_);
  auto cube = EditableVoxelShape::create("LoadingCube");
  cube->addBlock(RgbaColor::white(), {0, 0, 0});
  // Centres the pivot so that the cube swells evenly about its middle instead of from a corner.
  cube->setPivot({0.5, 0.5, 0.5});
  for (std::size_t i = 0; i < l->cubes_.size(); ++i) {
    // Each cube needs a shape of its own, because the tick function carries a separate phase.
    auto shape = cube->readOnlyCopy();
    shape->setTick(pulse(kStartPhases[i]));
    l->cubes_[i] = ui.createShape(shape);
    l->cubes_[i]->setParent(l->node_);
  }
  // The node's size follows the message on every read; writes only size the invisible quad.
  std::weak_ptr<LoadingNode> weak = l;
  // The frame belongs to this LoadingNode, so a strong reference stored in it would form a cycle
  // and neither would be freed.
  l->node_->_width = [weak](const UINode&) {
    auto self = weak.lock();
    return self ? self->size().x : 0.0;
  };
  l->node_->_height = [weak](const UINode&) {
    auto self = weak.lock();
    return self ? self->size().y : 0.0;
  };
  l->putCubesInFront();
  return l;
}

Vec2 LoadingNode::size() const {
  if (!label_ || label_->isRemoved()) return {};
  const double p = world_.require<UITheme>().current->padding;
  // Only the overall size is used here, so the cubes' size is passed as zero.
  return layoutLoading(label_->size(), {}, p).size;
}

void LoadingNode::refresh() {
  if (!node_ || node_->isRemoved()) return;
  const double p = world_.require<UITheme>().current->padding;
  // The wrap width must be set before the label's size is read, since wrapping changes that size
  // and the layout depends on it.
  label_->label()->setMaxWidth(loadingWrapWidth(world_.screen().width()));
  const LoadingLayout l = layoutLoading(label_->size(), cubes_[0]->size(), p);
  label_->setPos(l.message);
  for (std::size_t i = 0; i < cubes_.size(); ++i) cubes_[i]->setPos(l.cubes[i]);
  // Comes after the cubes are placed, so that kCubeDepth is the last depth written.
  putCubesInFront();
}

void LoadingNode::putCubesInFront() {
  for (const auto& cube : cubes_) {
    const auto& object = cube->object();
    if (!object) continue;
    Vec3 p = object->position();
    p.z = kCubeDepth;
    object->setPosition(p);
  }
}

}  // namespace popup

void LoadingModal::setText(const std::string& text) {
  loading_->label()->setText(text);
  refreshContent();
}

LoadingModalModule::LoadingModalModule(World& world) : world_(world) { world.require<ModalModule>(); }

std::shared_ptr<LoadingModal> LoadingModalModule::create(const std::string& text, UIKitInstance* uikit) {
  UIKitInstance& ui = uikit ? *uikit : world_.require<UIKit>().sharedUI();
  auto loading = popup::LoadingNode::create(world_, ui, text);
  std::weak_ptr<popup::LoadingNode> weak = loading;
  auto refresh = [weak] {
    if (auto l = weak.lock()) l->refresh();
  };
  // The window receives the LoadingNode itself and keeps it alive; the refresh callback holds only
  // a weak reference and does nothing once the node is gone.
  return popup::open<LoadingModal>(world_, ui, loading->node(), refresh, true, loading);
}

}  // namespace oblar
