/*
 * Draws a small labelled cube through a camera of its own, in a separate viewport and layer, to
 * show which way a given camera rotation looks. init makes the camera and requests the model;
 * modelArrived later adds the cube and its labels. Until then the cube is null, so the methods
 * that use it check first. Each rotation also decides which labels are attached.
 */
#include "editor/orientationcube.hpp"

#include <numbers>

#include "platform/item_store.hpp"
#include "platform/screen.hpp"
#include "platform/world.hpp"

namespace oblar {

OrientationCube::OrientationCube(World& world) : world_(world) {}

OrientationCube::~OrientationCube() {
  *alive_ = false;
  // The world's root also holds these nodes, so they would stay in the scene if they were not
  // removed here.
  if (camera) camera->removeFromParent();
  if (cube) cube->removeFromParent();
}

void OrientationCube::init(std::optional<double> x, std::optional<double> y, std::optional<double> size) {
  layer = _defaultLayer;
  camera = SceneCamera::create("OrientationCubeCamera");
  camera->setLayers({*layer});
  world_.root()->addChild(camera);
  camera->setOn(true);
  camera->setRotation(world_.mainCamera()->worldQuaternion());

  // The model may arrive after this object or its camera is gone, so the callback holds both
  // weakly.
  std::weak_ptr<bool> alive = alive_;
  std::weak_ptr<SceneCamera> forCamera = camera;
  world_.require<ItemStore>().loadShape(kModelReference, false,
                                        [this, alive, forCamera](std::shared_ptr<VoxelShape> model) {
                                          if (!alive.expired() && model)
                                            modelArrived(std::move(model), forCamera);
                                        });

  const auto& screen = world_.screen();
  setScreenPosition(x.value_or(screen.width() - kDefaultInset), y.value_or(screen.height() - kDefaultInset));
  setSize(size.value_or(kDefaultSize));
  applyLayer();
}

void OrientationCube::modelArrived(std::shared_ptr<VoxelShape> model,
                                   const std::weak_ptr<SceneCamera>& forCamera) {
  cube = std::move(model);
  cube->setPhysicsKind(PhysicsKind::Disabled);
  world_.root()->addChild(cube, KeepWorld::Yes);
  cube->setCollisionGroups({3});
  const Vec3 size = cube->size();
  cube->setPivot(size * 0.5);
  if (auto cam = forCamera.lock()) cam->setOrbit(SceneObjectPtr(cube), kCameraDistance);

  const double half = std::numbers::pi / 2;
  const double pi = std::numbers::pi;
  // Just over half the size, so the labels float off the faces and do not flicker against them: on
  // a cube 10 wide the face is at 5 and the label at 5.1.
  const double f = 0.51;
  const Vec3 positions[] = {{0, 0, f * size.z},  {0, 0, -f * size.z}, {0, f * size.y, 0},
                            {0, -f * size.y, 0}, {f * size.x, 0, 0},  {-f * size.x, 0, 0}};
  // Entry i of the positions, the rotations and kLabels describes the same face, so the three must
  // keep one order.
  const EulerRotation rotations[] = {{0, pi, 0},    {0, 0, 0},     {half, 0, 0},
                                     {-half, 0, 0}, {0, -half, 0}, {0, half, 0}};
  texts.clear();
  for (std::size_t i = 0; i < kLabels.size(); ++i) {
    auto label = TextLabel::create(world_.text(), kLabels[i]);
    label->setKind(TextKind::World);
    label->setAnchor({0.5, 0.5});
    label->setPadding(0);
    label->setColor(RgbaColor::white());
    label->setBackgroundColor(RgbaColor::transparent());
    // A world label measures in world units: this keeps the longest word within a face.
    label->setLocalScale(Vec3::one() * kLabelScale);
    cube->addChild(label);
    label->setLocalPosition(positions[i]);
    label->setLocalRotation(rotations[i]);
    texts.push_back(label);
  }
  applyLayer();
  showFacingLabels();
}

void OrientationCube::setScreenPosition(double x, double y) {
  ensureInit();
  // Starts from the current viewport so that a move keeps the size; setSize keeps the position in
  // the same way.
  ScreenRect rect = camera->viewport().value_or(ScreenRect{0, 0, kDefaultSize, kDefaultSize});
  rect.x = x;
  rect.y = y;
  camera->setViewport(rect);
}

void OrientationCube::setSize(double size) {
  ensureInit();
  ScreenRect rect = camera->viewport().value_or(ScreenRect{});
  rect.width = size;
  rect.height = size;
  camera->setViewport(rect);
  camera->setViewSize(Vec2(size, size));
}

void OrientationCube::setRotation(const EulerRotation& cameraRotation) {
  ensureInit();
  camera->setRotation(cameraRotation);
  if (cube) camera->applyMode();
  showFacingLabels();
}

void OrientationCube::showFacingLabels() {
  if (!cube || !camera) return;
  const Vec3 view = camera->forward();
  const Quaternion model = cube->worldQuaternion();
  for (const auto& label : texts) {
    // Built from the cube's rotation and the label's local one, not the label's world rotation, so
    // it also holds while the label is detached.
    const Vec3 facing = (model * label->localQuaternion()).rotate(Vec3::forward());
    // A label reads correctly when its forward points the same way as the camera's: the dot
    // product is 1 straight on, 0 edge-on and -1 from behind.
    if (Vec3::dot(facing, view) > kLabelFacing) {
      if (label->parent() != cube) cube->addChild(label);
    } else {
      label->removeFromParent();
    }
  }
}

void OrientationCube::setLayer(int l) {
  ensureInit();
  if (layer == l) return;
  layer = l;
  applyLayer();
}

void OrientationCube::applyLayer() {
  if (!camera || !layer) return;
  camera->setLayers({*layer});
  if (!cube) return;
  cube->setLayers({*layer});
  // Goes through texts and not the cube's children, so detached labels have the right layer when
  // they return.
  for (const auto& label : texts) label->setLayers({*layer});
}

void OrientationCube::show() {
  if (camera) camera->setOn(true);
}

void OrientationCube::hide() {
  if (camera) camera->setOn(false);
}

bool OrientationCube::isVisible() const { return camera && camera->isOn(); }

void OrientationCube::toggle(std::optional<bool> shown) {
  // Without a value this flips the current state; with one it sets that state.
  if (shown.value_or(!isVisible())) {
    show();
  } else {
    hide();
  }
}

}  // namespace oblar
