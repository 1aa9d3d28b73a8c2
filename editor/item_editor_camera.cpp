/*
 * Turns drag and zoom amounts into changes of the camera state in use, then writes that state to
 * the main camera. Orbit, zoom and fit end in cameraRefresh, which clamps the pitch and chooses
 * between standing free and orbiting. The pan works the other way round: from drag2Begin to
 * drag2End the camera itself moves while the state stays put, and drag2End reads the result back
 * into the state. The highlight and the end of the pan both find their block through centreHit.
 */
#include "editor/item_editor_camera.hpp"

#include <algorithm>

#include "editor/orientationcube.hpp"
#include "platform/camera.hpp"
#include "platform/screen.hpp"
#include "platform/world.hpp"
#include "platform/world_services.hpp"
#include "ui/crosshair.hpp"

namespace oblar {

ItemEditorCamera::ItemEditorCamera(World& world, const Shapes& shapes, std::function<void()> refreshDrawMode)
    : world_(world), shapes_(shapes), refreshDrawMode_(std::move(refreshDrawMode)) {
  auto selector = world_.require<WorldServices>().preloadedShape("cube_selector", true);
  blockHighlight = std::dynamic_pointer_cast<EditableVoxelShape>(selector);
  if (!blockHighlight) return;
  const AxisBox box = blockHighlight->blockBox();
  blockHighlight->setPivot(box.center());
  blockHighlight->setDrawFlags(kDrawHighlighted);
  const double width = box.size().x;
  // A cube 16 wide is scaled by 1/15 and comes out about 1.07 wide, so it stands slightly proud of
  // a unit block. A width of 1 would divide by zero and keeps its scale.
  if (width > 1) blockHighlight->setLocalScale(Vec3::one() / (width - 1));
  blockHighlight->setPhysicsKind(PhysicsKind::Disabled);
  blockHighlight->setHidden(true);
  world_.root()->addChild(blockHighlight);
}

ItemEditorCamera::~ItemEditorCamera() {
  if (blockHighlight) blockHighlight->removeFromParent();
}

void ItemEditorCamera::cameraRefresh() {
  CameraState& s = *cameraCurrentState;
  // The clamped value goes back into the state, so turning past the limit does not pile up: a
  // pitch of 1.6 is stored as about 1.5705, and the next drag back takes effect at once.
  s.cameraRotation.x = std::clamp(s.cameraRotation.x, -kPitchLimit, kPitchLimit);
  const auto& camera = world_.mainCamera();
  camera->setRotation(EulerRotation(s.cameraRotation));
  if (s.cameraMode == EditorCameraMode::FREE) {
    camera->setFree();
    camera->setPosition(s.cameraPosition);
  } else if (s.target) {
    camera->setOrbit(*s.target, s.cameraDistance);
  }
  if (auto* cube = world_.loaded<OrientationCube>(); cube && cube->camera)
    cube->setRotation(camera->rotation());
}

void ItemEditorCamera::cameraAddRotation(const Vec3& rotation) {
  cameraCurrentState->cameraRotation += rotation;
  cameraRefresh();
}

void ItemEditorCamera::orbit(double dx, double dy) {
  cameraAddRotation(Vec3(-dy * kOrbitSpeed, dx * kOrbitSpeed, 0));
}

void ItemEditorCamera::zoom(double value) {
  const auto& camera = world_.mainCamera();
  if (dragging2) {
    // The pan owns the camera until it ends: move along the view, leave the state alone.
    camera->setPosition(camera->position() +
                        camera->backward() * (value * kZoomFactor * getCameraDistanceFactor()));
    return;
  }
  CameraState& s = *cameraCurrentState;
  if (s.cameraMode == EditorCameraMode::FREE) {
    s.cameraPosition = camera->position() + camera->backward() * (value * kZoomFactor);
  } else {
    // At distance 35 the factor is 2, so a value of 10 moves the camera 10 * 0.05 * 2 = 1 unit.
    // The distance never drops below kZoomMin here.
    s.cameraDistance = std::max(kZoomMin, s.cameraDistance + value * kZoomFactor * getCameraDistanceFactor());
  }
  cameraRefresh();
}

double ItemEditorCamera::getCameraDistanceFactor() const {
  // Up to a distance of 15 the factor is 1; beyond that it grows by 0.05 per unit, so far views
  // zoom and pan faster.
  return 1 + std::max(0.0, 0.05 * (cameraCurrentState->cameraDistance - 15));
}

void ItemEditorCamera::setFreeCamera() {
  if (blockHighlight) blockHighlight->setHidden(true);
  world_.mainCamera()->setFree();
}

void ItemEditorCamera::fitObjectToScreen(const SceneObject& object) {
  auto shape = dynamic_cast<const VoxelShape*>(&object);
  const Vec3 target = shape ? shape->blockToWorld(shape->blockBox().center()) : object.position();
  CameraState& s = *cameraCurrentState;
  const auto& camera = world_.mainCamera();
  camera->setFree();
  camera->setPosition(target);
  camera->setRotation(EulerRotation(s.cameraRotation));
  // An object without a bounding box is fitted as an empty box at its target.
  const AxisBox box = object.worldBoundingBox(true).value_or(AxisBox(target, target));
  camera->fitToScreen(box, kFitRatio, world_.screen());
  // The distance is measured from where the fit left the camera, so the orbit set up by
  // cameraRefresh keeps that framing.
  s.cameraDistance = (camera->position() - target).length();
  s.target = target;
  s.cameraMode = EditorCameraMode::SATELLITE;
  cameraRefresh();
}

std::optional<ItemEditorCamera::CentreHit> ItemEditorCamera::centreHit() const {
  const SceneRay ray = world_.mainCamera()->centerRay();
  std::optional<RayImpact> nearest;
  for (const auto& shape : shapes_) {
    if (!shape) continue;
    auto hit = ray.castAgainst(*shape);
    // Hits that carry no block are passed over. On equal distances the earlier shape in the list
    // wins.
    if (hit && hit->block && (!nearest || hit->distance < nearest->distance)) nearest = hit;
  }
  if (!nearest || !nearest->shape) return std::nullopt;
  return CentreHit{nearest->shape, nearest->block->coords};
}

Vec3 ItemEditorCamera::blockCentre(const CentreHit& hit) {
  // Coordinates name a block's lower corner: block (2, 0, 1) has its centre at (2.5, 0.5, 1.5).
  return hit.shape->blockToWorld(hit.block.toVec3() + Vec3(0.5, 0.5, 0.5));
}

void ItemEditorCamera::refreshBlockHighlight() {
  blockHighlightDirty = false;
  if (!blockHighlight) return;
  auto hit = centreHit();
  if (!hit) {
    blockHighlight->setHidden(true);
    return;
  }
  blockHighlight->setPosition(blockCentre(*hit));
  blockHighlight->setRotation(hit->shape->worldQuaternion());
  blockHighlight->setHidden(false);
}

void ItemEditorCamera::drag2Begin() {
  if (!inEditMode()) return;
  dragging2 = true;
  setFreeCamera();
  world_.require<Crosshair>().show();
  if (auto cb = refreshDrawMode_) cb();
}

void ItemEditorCamera::drag2(const PointerInput& event) {
  if (!inEditMode()) return;
  const auto& camera = world_.mainCamera();
  const double k = kPanFactor * getCameraDistanceFactor();
  camera->setPosition(camera->position() - camera->right() * (event.dx * k) - camera->up() * (event.dy * k));
  refreshBlockHighlight();
}

void ItemEditorCamera::drag2End() {
  if (!dragging2) return;
  CameraState& s = *cameraCurrentState;
  const auto& camera = world_.mainCamera();
  if (auto hit = centreHit()) {
    s.cameraMode = EditorCameraMode::SATELLITE;
    s.target = blockCentre(*hit);
    s.cameraDistance = (camera->position() - *s.target).length();
  } else {
    s.cameraMode = EditorCameraMode::FREE;
    s.cameraPosition = camera->position();
  }
  cameraRefresh();
  // Cleared before the callback, which redraws the shapes according to this flag.
  dragging2 = false;
  world_.require<Crosshair>().hide();
  if (auto cb = refreshDrawMode_) cb();
}

}  // namespace oblar
