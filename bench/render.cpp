// One 1280x720 frame: a 32x32x32 shape under the main camera and a UI of 40 quads and 40
// texts under an orthographic camera; the UI alone and the shape alone beside it.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/camera.hpp"
#include "platform/image_quad.hpp"
#include "platform/renderer.hpp"
#include "platform/screen.hpp"
#include "platform/text_label.hpp"
#include "platform/voxel_shape.hpp"
#include "platform/world.hpp"

namespace {

using namespace oblar;

struct Scene {
  Platform platform;
  World world{platform};
  Renderer& renderer = world.require<Renderer>();
  SceneCameraPtr ui = SceneCamera::create("UICamera");

  Scene(bool withShape, bool withUi) {
    world.screen().setSize(1280, 720);
    if (withShape) addShape();
    if (withUi) addUi();
  }

  void addShape() {
    auto shape = EditableVoxelShape::create();
    for (int x = 0; x < 32; ++x) {
      for (int y = 0; y < 32; ++y) {
        for (int z = 0; z < 32; ++z)
          shape->addBlock(RgbaColor::fromHsv((x + y + z) * 4.0, 0.6, 0.9), {x, y, z});
      }
    }
    shape->setPivot({16, 16, 16});
    shape->setLocalRotation(EulerRotation{0.4, 0.6, 0});
    world.root()->addChild(shape);
    world.mainCamera()->setLocalPosition({0, 0, -70});
  }

  void addUi() {
    ui->setProjection(Projection::Orthographic);
    ui->setLayers({2});
    ui->setFarPlane(1000);
    world.root()->addChild(ui);
    auto root = SceneObject::create();
    root->setLocalPosition({-640, -360, 1000});
    world.root()->addChild(root);
    for (int i = 0; i < 40; ++i) {
      auto quad = ImageQuad::create();
      quad->setLayers({2});
      quad->setWidth(200);
      quad->setHeight(40);
      quad->setColor({63, 63, 63, 200});
      quad->setLocalPosition({20.0 + (i % 5) * 250, 20.0 + (i / 5) * 85, -0.1});
      root->addChild(quad);
      auto label = TextLabel::create(world.text(), "Button " + std::to_string(i) + " 🙂");
      label->setLayers({2});
      label->setAnchor({0, 0});
      label->setColor(RgbaColor::white());
      label->setBackgroundColor(RgbaColor::transparent());
      label->setMaxDistance(1100);
      label->setLocalPosition({8, 8, -0.1});
      quad->addChild(label);
    }
  }
};

void BM_RenderFrame(benchmark::State& state) {
  Scene scene(true, true);
  for (auto _ : state) benchmark::DoNotOptimize(scene.renderer.renderFrame(1));
}

void BM_RenderShapeOnly(benchmark::State& state) {
  Scene scene(true, false);
  for (auto _ : state) benchmark::DoNotOptimize(scene.renderer.renderFrame(1));
}

void BM_RenderUiOnly(benchmark::State& state) {
  Scene scene(false, true);
  for (auto _ : state) benchmark::DoNotOptimize(scene.renderer.renderFrame(1));
}

}  // namespace

BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderShapeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderUiOnly)->Unit(benchmark::kMillisecond);
