// The avatar editor screens: the menu, handles and bio, the pickers and the picture.
#include <gtest/gtest.h>

#include "content/avatar_editor.hpp"
#include "platform/camera.hpp"
#include "platform/sky.hpp"
#include "tests/content/profile_fixture.hpp"

namespace oblar::testing {
namespace {

// Members initialise in declaration order, and each step needs the one before: the config builds
// the menu, the menu goes into the modal, and the editor is borrowed from the menu. The config
// leaves TikTok and GitHub unset, so tests can tell an untouched handle from a changed one.
struct AvatarEditorTest : ::testing::Test, ProfileFixture {
  AvatarEditorConfig config{.bio = "old bio", .discord = "dd", .x = "xx"};
  std::shared_ptr<AvatarEditorMenu> menu = world.require<AvatarEditorModule>(access()).create(config);
  std::shared_ptr<Modal> modal = show(menu);
  AvatarEditor& editor = *menu->editor();

  // The top screen when it has that title (the screens carry no run-time type).
  template <class T>
  std::shared_ptr<T> top(const char* title) {
    const auto& stack = modal->contentStack();
    if (stack.empty() || stack.back()->title != title) return nullptr;
    // The cast is unchecked, so the title is the only guard: each call must pair T with the title
    // that screen really uses.
    return std::static_pointer_cast<T>(stack.back());
  }
  std::vector<HttpRequest> infoPatches() const { return sentTo(HttpMethod::Patch, "/users/self"); }
  std::vector<HttpRequest> avatarPatches() const { return sentTo(HttpMethod::Patch, "/users/self/avatar"); }
};

TEST(AvatarEditorRules, ChangedHandles) {
  const AvatarEditorConfig c{.discord = "dd", .tiktok = "", .x = "xx"};
  // The typed values run discord, tiktok, x, github. "@xx" equals the stored "xx" because the
  // leading @ is dropped for x, and an empty field equals a handle that was never set.
  EXPECT_TRUE(avatar_editor::changedHandles(c, {"dd", "", "@xx", ""}).empty());
  // TikTok keeps its @ while x loses it, so "@tt" is sent whole and "@yy" becomes "yy".
  EXPECT_EQ(avatar_editor::changedHandles(c, {"dd2", "@tt", "@yy", "gh"}),
            (UserInfoPatch{{"discord", "dd2"}, {"tiktok", "@tt"}, {"x", "yy"}, {"github", "gh"}}));
  // Clearing a stored handle sends an empty string; tiktok and github were already empty, so they
  // stay out of the patch.
  EXPECT_EQ(avatar_editor::changedHandles(c, {"", "", "", ""}), (UserInfoPatch{{"discord", ""}, {"x", ""}}));
}

TEST_F(AvatarEditorTest, MenuPushesItsScreens) {
  EXPECT_EQ(menu->title, "Edit Profile");
  EXPECT_EQ(menu->pictureButton->pos().y, 0) << "the picture button at the bottom";
  EXPECT_GT(menu->bioButton->pos().y, menu->faceButton->pos().y);
  menu->bioButton->release();
  run(0.05);
  ASSERT_TRUE(top<AvatarEditorInfoScreen>("Profile"));
  // Returns to the menu first, so the face screen opens from there and not on top of the profile
  // screen.
  modal->pop();
  menu->faceButton->release();
  run(0.05);
  auto face = top<AvatarEditorFaceScreen>("Face");
  ASSERT_TRUE(face);
  EXPECT_TRUE(face->listening());
  face->rows.nosePicker->release();
  run(0.05);
  auto picker = top<AvatarEditorPickerScreen>("Picker");
  ASSERT_TRUE(picker);
  EXPECT_FALSE(face->listening()) << "only while the face screen is on top";
  picker->picker->closeBtn()->release();
  run(0.05);
  // Compares pointers: closing the picker must uncover the same face screen, not build a new one.
  EXPECT_EQ(top<AvatarEditorFaceScreen>("Face"), face);
  EXPECT_TRUE(face->listening()) << "a drag turns the head again after the picker";
}

TEST_F(AvatarEditorTest, DoneSendsTheDifferencesAndReadsUpdatedOnlyAfterSuccess) {
  world.require<MenuModule>(access());
  auto info = editor.createEditInfoMenu();
  // Input 2 is the x handle, stored as "xx" but shown with its @. The next check relies on this:
  // sending it back unedited must not count as a change.
  EXPECT_EQ(info->rows.inputs[2]->Text(), "@xx");
  info->doneButton->release();
  ASSERT_EQ(infoPatches().size(), 1u);
  EXPECT_EQ(infoPatches()[0].body, "{}") << "nothing changed: a PATCH with no key";
  // The label is read before the answer arrives, which shows that sending alone doesn't turn it to
  // "Updated".
  EXPECT_EQ(info->doneButton->Text(), "✅ I'm done!");
  ASSERT_TRUE(answerExact(HttpMethod::Patch, "/users/self", 200, "{}"));
  EXPECT_EQ(info->doneButton->Text(), "Updated");

  auto second = editor.createEditInfoMenu();
  second->rows.inputs[0]->setText("newdd");
  second->doneButton->release();
  EXPECT_EQ(infoPatches().back().body, R"({"discord":"newdd"})");
  ASSERT_TRUE(answerExact(HttpMethod::Patch, "/users/self", 500, ""));
  EXPECT_EQ(second->doneButton->Text(), "✅ I'm done!") << "a failure never reads as success";
  EXPECT_EQ(world.console().last(), "Error (500): can't update user info");
  EXPECT_TRUE(world.require<MenuModule>(access()).alertModal());
  // The typed handle survives the failure, so the user can press the button again without retyping
  // it.
  EXPECT_EQ(second->rows.inputs[0]->Text(), "newdd");
}

TEST_F(AvatarEditorTest, TheBioReopensWithTheLastOneEntered) {
  auto info = editor.createEditInfoMenu();
  info->rows.editBio->release();
  ASSERT_EQ(device.editorsShown.size(), 1u);
  EXPECT_EQ(device.editorsShown[0].text, "old bio");
  platform.deviceBridge().finishTextEditor("new bio");
  EXPECT_EQ(infoPatches().back().body, R"({"bio":"new bio"})");
  // This test answers no PATCH, so the second opening shows that the editor starts from the text
  // entered and doesn't wait for a reply.
  info->rows.editBio->release();
  ASSERT_EQ(device.editorsShown.size(), 2u);
  EXPECT_EQ(device.editorsShown[1].text, "new bio");
  platform.deviceBridge().cancelTextEditor();
  // Still the one PATCH from finishing the first edit: cancelling sends nothing.
  EXPECT_EQ(infoPatches().size(), 1u);
}

// Each part gets its own colour, so a picker that read the wrong part would fail the comparison.
TEST_F(AvatarEditorTest, PickersStartFromThePartsColoursAndSaveEveryPick) {
  auto& avatar = world.require<AvatarModule>();
  avatar.setEyesColor(*me, RgbaColor(10, 20, 30));
  avatar.setNoseColor(*me, RgbaColor(40, 50, 60));
  avatar.setMouthColor(*me, RgbaColor(70, 80, 90));
  const std::pair<const char*, RgbaColor> parts[] = {
      {"eyes", RgbaColor(10, 20, 30)}, {"nose", RgbaColor(40, 50, 60)}, {"mouth", RgbaColor(70, 80, 90)}};
  for (const auto& [part, color] : parts) {
    auto screen = editor.createColorPickerMenu(part);
    EXPECT_EQ(screen->picker->getColor(), color) << part;
  }
  auto face = editor.createFaceMenu();
  EXPECT_EQ(face->rows.mouthPicker->colors().background, RgbaColor(70, 80, 90));
  int n = 0;
  auto picker = editor.createColorPickerMenu("mouth", [&](const RgbaColor&) { ++n; });
  // Drops the notices gathered so far, so the final check covers only the picks made below.
  updates.clear();
  for (int i = 0; i < 3; ++i) picker->picker->didPickColor(*picker->picker, RgbaColor(i, i, i));
  EXPECT_EQ(n, 3);

  // Through the face screen: every pick is a PATCH at once, and nothing is announced.
  face->didBecomeActive(*face);
  // Counted as a difference, because the picks above may already have sent patches.
  const auto before = avatarPatches().size();
  face->rows.eyeButtons[1]->release();
  EXPECT_EQ(avatarPatches().size(), before + 1);
  EXPECT_TRUE(updates.empty());
}

// The state is recorded inside the capture function, since the layers, clouds and UI are all
// restored afterwards and later checks couldn't see what the picture saw. The runs add up from the
// button press: the UI is hidden by 0.06 s, nothing is captured by 0.21 s, and the picture is
// taken by 0.27 s.
TEST_F(AvatarEditorTest, ThePictureIsTakenWithTheUIHiddenOnLayerSevenWithoutClouds) {
  struct Seen {
    RenderLayers layers;
    bool clouds;
    bool uiShown;
  };
  std::vector<Seen> seen;
  auto& sky = world.require<Sky>();
  platform.deviceBridge().setCaptureFunction([&]() -> std::optional<ByteData> {
    seen.push_back({world.mainCamera()->layers(), sky.clouds.on, ui.isShown()});
    return ByteData{1, 2, 3};
  });
  menu->pictureButton->release();
  EXPECT_TRUE(ui.isShown());
  run(0.06);
  EXPECT_FALSE(ui.isShown()) << "hidden after the flash";
  run(0.15);
  EXPECT_TRUE(seen.empty());
  run(0.06);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].layers, RenderLayers{7});
  EXPECT_FALSE(seen[0].clouds);
  EXPECT_FALSE(seen[0].uiShown);
  // From here on the checks cover the restoring: a missed step would leave the player with a
  // hidden UI, no clouds or the wrong camera layer.
  EXPECT_EQ(world.mainCamera()->layers(), RenderLayers{1});
  EXPECT_TRUE(sky.clouds.on);
  EXPECT_TRUE(ui.isShown());
  ASSERT_EQ(device.saves.size(), 1u);
  EXPECT_EQ(device.saves[0].name, "me.png");
}

}  // namespace
}  // namespace oblar::testing
