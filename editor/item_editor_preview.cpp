// The wearable preview: the avatar posed around the edited wearable, the three preview modes
// and the placing of a wearable's second and third parts on their body parts.
#include "editor/item_editor.hpp"
#include "platform/world.hpp"
#include "play/avatar.hpp"
#include "play/equipments.hpp"
#include "play/player.hpp"
#include "ui/uikit.hpp"
#include "ui/uitheme.hpp"

namespace oblar {

using namespace item_editor;

namespace {

// Gives the part's "origin" point in world space, or nothing when the part is not a voxel shape or
// has no such point.
std::optional<Vec3> originInWorld(const SceneObjectPtr& part) {
  auto shape = std::dynamic_pointer_cast<VoxelShape>(part);
  if (!shape) return std::nullopt;
  auto origin = shape->point("origin");
  if (!origin) return std::nullopt;
  return shape->blockToWorld(origin->coordinates);
}

// The body parts that carry the edited slot, in order (the Head alone for hair).
std::vector<SceneObjectPtr> carriers(const SceneObject& player, const std::string& category) {
  auto parts = Equipments::equipmentParent(player, category);
  return parts ? *parts : std::vector<SceneObjectPtr>{};
}

// A worn wearable followed by its extra parts.
void withParts(const std::shared_ptr<VoxelShape>& wearable, std::vector<SceneObjectPtr>& out) {
  out.push_back(wearable);
  if (auto* info = Equipments::infoOf(*wearable); info && info->attachedParts) {
    for (const auto& part : *info->attachedParts) out.push_back(part);
  }
}

}  // namespace

std::vector<SceneObjectPtr> item_editor::wornWearables(const SceneObject& player, std::optional<std::string_view> slot) {
  std::vector<SceneObjectPtr> out;
  auto* table = Equipments::equipmentsOf(player);
  if (!table) return out;
  // Slots without a wearable are skipped. Without a slot argument every worn wearable is gathered,
  // each followed by its attached parts.
  for (const auto& [name, wearable] : *table) {
    if (wearable && (!slot || name == *slot)) withParts(wearable, out);
  }
  return out;
}

void ItemEditor::onAvatarLoaded() {
  auto p = player();
  // The menu doubles as the mark that this setup has run, so a second call returns here.
  if (!isWearable || visibilityMenu || !p || !ui) return;
  for (auto name : bodyParts) {
    auto part = findBodyPart(*p, name);
    if (!part) continue;
    if (name == "RightArm" || name == "LeftArm" || name == "RightHand" || name == "LeftHand")
      part->setLocalRotation(EulerRotation());
    part->setIgnoreAnimations(true);
    part->setPhysicsKind(PhysicsKind::Trigger);
  }
  for (const auto& w : wornWearables(*p)) w->setPhysicsKind(PhysicsKind::Trigger);
  // The edited item takes the place of whatever the avatar wore in its slot, extra parts included.
  for (const auto& w : wornWearables(*p, itemCategory)) w->removeFromParent();
  // Must come before setWearablePreviewMode, which dereferences the optional without a test.
  copies.emplace();

  visibilityMenu = ui->createFrame(ui_config.groupBackgroundColor);
  static constexpr std::array<const char*, 3> labels = {"⚅", "✋", "👤"};
  for (int i = 0; i < 3; ++i) {
    auto b = ui->createButton(labels[i]);
    b->setParent(visibilityMenu);
    // Modes count from 1 and buttons from 0, hence the + 1 here and in setWearablePreviewMode.
    b->setOnRelease([this, mode = i + 1] { setWearablePreviewMode(mode); });
    visibilityButtons[i] = b;
  }
  layoutVisibilityMenu();

  world.root()->addChild(p);
  p->setLocalScale(Vec3::one());
  p->setPosition(Vec3());
  const auto parts = carriers(*p, itemCategory);
  // The avatar stands at zero while the origin is measured, so moving it by the negated origin
  // brings the first body part's origin to the world's zero. An origin at (0, 12, 1) gives the
  // position (0, -12, -1).
  if (auto origin = parts.empty() ? std::nullopt : originInWorld(parts.front())) p->setPosition(-*origin);
  setWearablePreviewMode(fullBody);
  std::weak_ptr<bool> alive = alive_;
  // The pieces are placed once more after a short delay. The weak pointer stops the timer from
  // touching an editor that is gone by then.
  world.timers().after(0.1, [this, alive] {
    if (!alive.expired()) updateWearableSubShapesPosition();
  });
}

void ItemEditor::layoutVisibilityMenu() {
  const double p = ui_config.padding;
  double y = p;
  for (auto& b : visibilityButtons) {
    b->setPos(p, y);
    y += b->Height() + p;
  }
  const Vec2 content = computeContentSize(*visibilityMenu);
  visibilityMenu->setWidth(content.x + 2 * p);
  visibilityMenu->setHeight(content.y + 2 * p);
  visibilityMenu->setPos(modeMenu->pos().x + modeMenu->Width() + p,
                         modeMenu->pos().y + modeMenu->Height() - visibilityMenu->Height());
}

void ItemEditor::setWearablePreviewMode(int mode) {
  for (int i = 0; i < 3; ++i) {
    if (i + 1 == mode) {
      visibilityButtons[i]->select();
    } else {
      visibilityButtons[i]->unselect();
    }
  }
  currentWearablePreviewMode = mode;
  // Runs after the mode is stored, since the spacing of the pieces depends on it.
  updateWearableSubShapesPosition();
  auto p = player();
  if (!p) return;
  if (mode == hide) {
    p->setHidden(true);
    for (auto& c : *copies) c->setHidden(true);
  } else if (mode == bodyPart) {
    p->setHidden(true);
    // The copies are made on the first visit to this mode. Hiding keeps them for reuse; going back
    // to the full body drops them.
    if (!copies->empty()) {
      for (auto& c : *copies) c->setHidden(false);
      return;
    }
    for (const auto& carrier : carriers(*p, itemCategory)) {
      auto part = std::dynamic_pointer_cast<VoxelShape>(carrier);
      if (!part) continue;
      auto copy = part->readOnlyCopy(false);
      // The copy hangs from the world root, apart from the hidden avatar, so it needs the part's
      // world rotation and accumulated scale.
      world.root()->addChild(copy);
      copy->setPhysicsKind(PhysicsKind::Trigger);
      copy->setPosition(part->position());
      copy->setRotation(part->worldQuaternion());
      copy->setLocalScale(part->lossyScale());
      copies->push_back(copy);
    }
  } else {
    for (auto& c : *copies) c->removeFromParent();
    copies->clear();
    p->setHidden(false);
  }
}

void ItemEditor::updateWearableSubShapesPosition() {
  auto p = player();
  if (!p || !item) return;
  const auto parts = carriers(*p, itemCategory);
  if (parts.size() < 2) return;
  const double apart = currentWearablePreviewMode == hide ? 5 : 0;
  // While the avatar is hidden, three body parts give the shifts 5 and -5, one piece to each side,
  // and two parts give -5 for the single extra piece. In the other modes the shifts are 0 and the
  // pieces sit on the body.
  const std::array<double, 2> shifts = {parts.size() == 3 ? apart : -apart, -apart};
  SceneObjectPtr piece = item;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    // The pieces are nested: the second is the item's first child and the third is the first child
    // of the second. Walking from the outside in places each parent before its child.
    piece = piece->child(0);
    if (!piece) return;
    const auto& part = parts[i];
    auto origin = originInWorld(part);
    if (!origin) {
      world.console().print("can't get parent coords for equipment");
      return;
    }
    piece->setPosition(*origin + Vec3(shifts[i - 1], 0, 0));
    piece->setRotation(part->worldQuaternion());
  }
}

}  // namespace oblar
