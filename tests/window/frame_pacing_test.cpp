/*
 * Checks when a frame is due and what is reported about frames. The signature tests build a small
 * scene, then change one thing or step the world and compare sceneSignature before and after. The
 * pacer takes such a signature with a time in seconds. Times are passed in as arguments, so no
 * test waits on a real clock.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/image_quad.hpp"
#include "platform/screen.hpp"
#include "platform/sky.hpp"
#include "platform/text_label.hpp"
#include "platform/world.hpp"
#include "tests/support/world_fixture.hpp"
#include "window/frame_pacing.hpp"

namespace oblar {
namespace {

using window::FramePacer;
using window::FrameStats;
using window::sceneSignature;

struct PacingScene : testing::WorldFixture {
  std::shared_ptr<SceneObject> group = SceneObject::create("group");
  std::shared_ptr<ImageQuad> quad = ImageQuad::create();
  std::shared_ptr<TextLabel> label = TextLabel::create(world.text(), "hello");

  PacingScene() {
    world.root()->addChild(group);
    group->addChild(quad);
    group->addChild(label);
  }
};

TEST(SceneSignature, MovesWithWhatTheRendererDraws) {
  struct Case {
    const char* change;
    std::function<void(PacingScene&)> apply;
  };
  const Case cases[] = {
      {"a parent moves", [](PacingScene& s) { s.group->setLocalPosition({1, 0, 0}); }},
      {"a parent is hidden", [](PacingScene& s) { s.group->setHidden(true); }},
      {"a quad's colour", [](PacingScene& s) { s.quad->setColor(RgbaColor(1, 2, 3)); }},
      {"a quad's width", [](PacingScene& s) { s.quad->setWidth(7); }},
      {"a label's text", [](PacingScene& s) { s.label->setText("hello!"); }},
      {"an object added", [](PacingScene& s) { s.group->addChild(SceneObject::create()); }},
      {"an object removed", [](PacingScene& s) { s.label->removeFromParent(); }},
      {"the screen's size", [](PacingScene& s) { s.world.screen().setSize(800, 600); }},
      {"the sky's colour", [](PacingScene& s) { s.world.require<Sky>().sky.skyColor = RgbaColor(9, 9, 9); }},
  };
  for (const auto& c : cases) {
    PacingScene s;
    // Called before the first signature, so that the sky case measures the new colour and not the
    // require itself.
    s.world.require<Sky>();
    const auto before = sceneSignature(s.world);
    // Two readings of an untouched scene must agree, or the inequality below would prove nothing.
    EXPECT_EQ(sceneSignature(s.world), before) << c.change;
    c.apply(s);
    EXPECT_NE(sceneSignature(s.world), before) << c.change;
  }
}

TEST(SceneSignature, StepsThatChangeNothingKeepIt) {
  PacingScene s;
  const auto before = sceneSignature(s.world);
  s.world.step(1.0 / 60);
  s.world.step(1.0 / 60);
  EXPECT_EQ(sceneSignature(s.world), before);
}

TEST(FramePacer, DrawsOnChangeOnRequestAndOnRefresh) {
  FramePacer pacer;
  EXPECT_TRUE(pacer.due(1, 0));  // the first frame
  pacer.drew(1, 0);
  EXPECT_FALSE(pacer.due(1, 0.5));
  EXPECT_TRUE(pacer.due(2, 0.5));
  // Signature 1 was the last drawn, so the request alone makes it due. The drew call that follows
  // clears the request and restarts the refresh time from 0.5.
  pacer.request();
  EXPECT_TRUE(pacer.due(1, 0.5));
  pacer.drew(1, 0.5);
  EXPECT_FALSE(pacer.due(1, 0.5 + FramePacer::kRefreshSeconds - 0.01));
  EXPECT_TRUE(pacer.due(1, 0.5 + FramePacer::kRefreshSeconds));
}

TEST(FrameStats, GivesALineEachSecond) {
  FrameStats stats;
  // Every fourth of 60 frames is drawn, which makes 15. The 8 ms is the mean over those draws;
  // over all 60 frames it would be 2 ms.
  for (int i = 0; i < 60; ++i) stats.frame(i / 60.0, i % 4 == 0 ? std::optional<double>(0.008) : std::nullopt);
  EXPECT_EQ(stats.line(0.9), std::nullopt);
  EXPECT_EQ(stats.line(1.0), "stats: 60.0 fps, 15 drawn, 8.0 ms a draw");
  // The line given at 1.0 starts a new count, so this one frame reads as 1.0 fps at 2.0. With no
  // draws the mean prints as 0.0.
  stats.frame(1.5, std::nullopt);
  EXPECT_EQ(stats.line(1.5), std::nullopt);
  EXPECT_EQ(stats.line(2.0), "stats: 1.0 fps, 0 drawn, 0.0 ms a draw");
}

}  // namespace
}  // namespace oblar
