// The profile's edit modes: switching, handles and their saves, the delayed colour saves and
// the outfit.
#include <gtest/gtest.h>

#include "bundle/bundle.hpp"
#include "platform/voxel_file.hpp"
#include "tests/content/profile_fixture.hpp"

namespace oblar::testing {
namespace {

using namespace profile;

// Drives the edit modes through their buttons and inputs and checks the PATCH requests that come
// out, with the test choosing each answer. The member initialisers create the profile and show it
// in a modal, in that order, before the constructor body answers the user info; the handles in
// that answer are what later checks start from. A mode switch replaces the active panel, so a test
// has to fetch the editor again through panel() after one.
struct ProfileEditTest : ::testing::Test, ProfileFixture {
  ProfileContentPtr p = profiles().create();
  std::shared_ptr<Modal> modal = show(p);

  ProfileEditTest() { EXPECT_TRUE(answerInfo(kUserId, R"({"x":"xx","tiktok":"tt","discord":"dd"})")); }

  // Gives null when the active panel is of another type, so it serves both to reach an editor and
  // to check which one is showing.
  template <class T>
  std::shared_ptr<T> panel() {
    return std::dynamic_pointer_cast<T>(p->activePanel());
  }
  // The path is compared whole, so a PATCH of /users/self/avatar isn't counted here.
  std::vector<HttpRequest> infoPatches() const { return sentTo(HttpMethod::Patch, "/users/self"); }
  std::vector<HttpRequest> avatarPatches() const { return sentTo(HttpMethod::Patch, "/users/self/avatar"); }
  // Answers every pending PATCH of the avatar.
  void answerAvatarPatches(int status) {
    // One call answers the oldest match and returns false once none is left, which ends the loop.
    while (answerExact(HttpMethod::Patch, "/users/self/avatar", status, "{}")) {
    }
  }
};

TEST(ProfileEditRules, XInputAtRule) {
  // An @ is added only when the text doesn't start with one: "a@" becomes "@a@", while "@@" stays
  // as it is. A lone "@" turns into empty text, so an @ without a handle is never shown.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"@", ""}, {"a", "@a"}, {"@a", "@a"}, {"xx", "@xx"}, {"@@", "@@"}, {"a@", "@a@"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(xInputText(in), out) << in;
  // Of the services tried here, X alone loses its leading @ on the way to storage; TikTok and
  // GitHub keep it.
  EXPECT_EQ(storedHandle("x", "@name"), "name");
  EXPECT_EQ(storedHandle("x", "name"), "name");
  EXPECT_EQ(storedHandle("tiktok", "@name"), "@name");
  EXPECT_EQ(storedHandle("github", "@name"), "@name");
}

TEST_F(ProfileEditTest, TheSwitchEntersAndLeavesEditMode) {
  p->editButton->release();
  EXPECT_EQ(p->editButton->Text(), "✅ Done");
  auto editor = panel<ProfileInfoEditor>();
  ASSERT_TRUE(editor);
  EXPECT_TRUE(p->infoModeButton->selected());
  EXPECT_FALSE(p->faceModeButton->selected());
  EXPECT_TRUE(p->faceModeButton->isVisible());
  // The inputs run Discord, TikTok, X from index 0, whatever the order of the fields in the
  // answer.
  EXPECT_EQ(editor->rows.inputs[0]->Text(), "dd");
  EXPECT_EQ(editor->rows.inputs[1]->Text(), "tt");
  EXPECT_EQ(editor->rows.inputs[2]->Text(), "@xx") << "a stored X handle shows with its @";

  p->outfitModeButton->release();
  EXPECT_EQ(p->tabs.size(), 4u);
  EXPECT_EQ(p->tabs[2].label, "👖 Pants");
  p->faceModeButton->release();
  // The tabs belong to the outfit mode, so going to the face editor has to clear them.
  EXPECT_TRUE(p->tabs.empty());
  EXPECT_TRUE(panel<ProfileFaceEditor>());

  // Written straight into the record while the facts panel is hidden: the panel has to read the
  // record again when Done brings it back.
  p->userInfo.bio = "changed meanwhile";
  p->editButton->release();
  EXPECT_EQ(p->editButton->Text(), "✏️ Edit");
  EXPECT_EQ(p->activePanel(), p->infoNode());
  EXPECT_FALSE(p->faceModeButton->isVisible());
  EXPECT_FALSE(p->faceModeButton->selected());
  EXPECT_EQ(p->infoNode()->bio->Text(), "changed meanwhile");
}

TEST_F(ProfileEditTest, TypingIntoTheXInput) {
  p->toggleEditOptions();
  auto& x = *panel<ProfileInfoEditor>()->rows.inputs[2];
  x.setText("");
  x.focus();
  // Characters go in as keyboard events, so the input applies the @ rule after each one: "@" in
  // the empty field leaves it empty, then "a" gives "@a".
  type("@");
  EXPECT_EQ(x.Text(), "");
  type("a");
  EXPECT_EQ(x.Text(), "@a");
}

TEST_F(ProfileEditTest, HandlesSaveOnFocusLossAndOnAPanelSwitch) {
  p->toggleEditOptions();
  auto editor = panel<ProfileInfoEditor>();
  auto& rows = editor->rows;
  rows.inputs[2]->setText("@name");
  // The save hangs on losing the focus, so the input has to gain it first.
  rows.inputs[2]->focus();
  rows.inputs[1]->focus();  // X loses the focus
  ASSERT_EQ(infoPatches().size(), 1u);
  EXPECT_EQ(infoPatches()[0].body, R"({"x":"name"})");
  // The record already holds the new handle although the PATCH is still unanswered.
  EXPECT_EQ(p->userInfo.x, "name");
  // TikTok has had the focus since the step above, so nothing but the removal of the editor can
  // take it away here.
  rows.inputs[1]->setText("@name");
  p->faceModeButton->release();  // the editor goes: TikTok loses the focus
  ASSERT_EQ(infoPatches().size(), 2u);
  EXPECT_EQ(infoPatches()[1].body, R"({"tiktok":"@name"})");
}

TEST_F(ProfileEditTest, AFailedHandleSaveRestoresTheStoredHandleAndTellsTheUser) {
  world.require<MenuModule>(access());
  p->toggleEditOptions();
  auto& input = *panel<ProfileInfoEditor>()->rows.inputs[0];
  input.setText("newname");
  input.focus();
  // A tap in the corner, off the input, takes the focus away and so starts the save.
  tapAt(1, 1);
  EXPECT_EQ(p->userInfo.discord, "newname");
  ASSERT_TRUE(answerExact(HttpMethod::Patch, "/users/self", 500, ""));
  // The new handle was put in the record ahead of the answer, so a failure has to put back the one
  // from before, "dd".
  EXPECT_EQ(p->userInfo.discord, "dd");
  EXPECT_EQ(input.Text(), "newname") << "what the user typed stays";
  EXPECT_EQ(world.console().last(), "❌ Error (500): can't update user info");
  EXPECT_TRUE(world.require<MenuModule>(access()).alertModal());
}

TEST_F(ProfileEditTest, BioEditorPatchesAndShowsAfterDone) {
  p->toggleEditOptions();
  panel<ProfileInfoEditor>()->rows.editBio->release();
  ASSERT_EQ(device.editorsShown.size(), 1u);
  const auto& request = device.editorsShown[0];
  EXPECT_EQ(request.title, "Your bio");
  EXPECT_EQ(request.placeholder, "Describe yourself with 140 characters");
  EXPECT_EQ(request.maxLength, 140u);
  platform.deviceBridge().finishTextEditor("Building since 2020");
  ASSERT_EQ(infoPatches().size(), 1u);
  EXPECT_EQ(infoPatches()[0].body, R"({"bio":"Building since 2020"})");
  p->editButton->release();
  EXPECT_EQ(p->infoNode()->bio->Text(), "Building since 2020") << "before the service answered";
}

TEST_F(ProfileEditTest, ColourPicksAnnounceAtOnceAndSaveOnceAfterTheDelay) {
  p->toggleEditOptions();
  p->openFaceEditor();
  panel<ProfileFaceEditor>()->rows.eyesPicker->release();
  // The picker takes the place of the face editor as the active panel, while the face button stays
  // selected.
  auto picker = panel<ProfileColorPickerPanel>();
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->title->Text(), "👁️ Eyes");
  EXPECT_TRUE(p->faceModeButton->selected());
  updates.clear();
  auto pick = [&](const RgbaColor& c) { picker->picker->didPickColor(*picker->picker, c); };
  pick(RgbaColor(10, 20, 30));
  // The second pick restarts the wait of about one second. After 0.95 s more nothing has been
  // sent, and after 1.05 s there is one PATCH with the second colour. Without the restart, the
  // first pick's save would have gone out 0.5 s into the next run.
  run(0.5);
  pick(RgbaColor(40, 50, 60));
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(updates[1].eyesColor, RgbaColor(40, 50, 60));
  EXPECT_EQ(world.require<AvatarModule>().getEyesColor(*me), RgbaColor(40, 50, 60));
  run(0.95);
  EXPECT_TRUE(avatarPatches().empty());
  run(0.1);
  ASSERT_EQ(avatarPatches().size(), 1u);
  // The whole body is compared, so a PATCH that also carried another part's colour would fail
  // here.
  EXPECT_EQ(avatarPatches()[0].body, R"({"eyesColor":{"b":60,"g":50,"r":40}})");

  // A pick, then the close button: the pending save is cancelled, one goes at once.
  pick(RgbaColor(1, 2, 3));
  picker->picker->close();
  ASSERT_EQ(avatarPatches().size(), 2u);
  // Two announcements from the earlier picks, one from this pick and one more from the save that
  // the close makes.
  EXPECT_EQ(updates.size(), 4u);
  EXPECT_TRUE(panel<ProfileFaceEditor>()) << "a new face editor";
  // Runs past the delay: a timer left over from the last pick would send a third PATCH.
  run(1.5);
  EXPECT_EQ(avatarPatches().size(), 2u);
}

TEST_F(ProfileEditTest, SavesOfOnePartLeaveTheOthersAndGoAfterAClose) {
  p->toggleEditOptions();
  p->openFaceEditor();
  auto face = panel<ProfileFaceEditor>();
  // The true asks for the delayed save; the eyes call below leaves it out and sends at once.
  face->saveNoseColor(RgbaColor(9, 9, 9), true);
  face->saveEyesColor(RgbaColor(8, 8, 8));
  ASSERT_EQ(avatarPatches().size(), 1u);
  EXPECT_EQ(avatarPatches()[0].body, R"({"eyesColor":{"b":8,"g":8,"r":8}})");
  // Pending saves are kept per part, with the nose at 1, so saving one part can't cancel the wait
  // of another.
  EXPECT_TRUE(face->pendingSave(1).isActive()) << "eyes leave nose alone";
  // The nose save is still waiting here. It has to outlive the screen, or a colour picked just
  // before closing would be lost.
  modal->close();
  run(1.1);
  ASSERT_EQ(avatarPatches().size(), 2u);
  EXPECT_EQ(avatarPatches()[1].body, R"({"noseColor":{"b":9,"g":9,"r":9}})");
  EXPECT_TRUE(avatarPatches()[1].privileged);
}

TEST_F(ProfileEditTest, SkinPresetsPatchFourColoursAndAnnounceThePreset) {
  p->toggleEditOptions();
  p->openFaceEditor();
  auto face = panel<ProfileFaceEditor>();
  // A copy of the preset, to compare with the announcement, the picker button and the body.
  const auto preset = world.require<AvatarModule>().skinColors[2];
  updates.clear();
  face->rows.skinButtons[2]->release();
  ASSERT_EQ(avatarPatches().size(), 1u);
  for (const char* key : {"skinColor", "skinColor2", "noseColor", "mouthColor"}) {
    EXPECT_NE(avatarPatches()[0].body.find(key), std::string::npos) << key;
  }
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].skinColors, preset);
  // The picker's button shows the current nose colour, so a preset has to repaint it as well as
  // the body.
  EXPECT_EQ(face->rows.nosePicker->colors().background, preset.nose);
  EXPECT_EQ(world.require<AvatarModule>().getNoseColor(*me), preset.nose);
}

// Starts in the outfit editor and stores the voxel files of two wearables, so that a load of
// either can succeed once the test releases it.
struct ProfileOutfitTest : ProfileEditTest {
  std::shared_ptr<ProfileOutfitEditor> editor;
  ProfileOutfitTest() {
    p->toggleEditOptions();
    p->openOutfitEditor();
    editor = panel<ProfileOutfitEditor>();
    for (const char* name : {"nova.star_hair", "nova.cloud_jacket"}) {
      items.stored.store(ItemReference::require(name), writeVoxelFile(*bundle::seededWearable(name)));
    }
  }
  // Calls the grid's open handler with a cell that holds just a repo and a name, so no item list
  // has to be fetched and answered first.
  void open(const char* repo, const char* name) {
    GridCell cell;
    cell.repo = repo;
    cell.name = name;
    editor->grid->onOpen(*editor->grid, std::make_shared<GridCell>(cell));
  }
};

TEST_F(ProfileOutfitTest, AJacketSavesWithoutAnnouncement) {
  p->tabs[1].action(*p->profileNode());
  EXPECT_EQ(editor->slot(), "jacket");
  updates.clear();
  open("nova", "cloud_jacket");
  // The item is loaded before the avatar is saved: the load is released, then a step of zero
  // length lets the world go on without moving the clock.
  ASSERT_TRUE(items.release("nova.cloud_jacket"));
  world.step(0);
  ASSERT_EQ(avatarPatches().size(), 1u);
  EXPECT_EQ(avatarPatches()[0].body, R"({"jacket":"nova.cloud_jacket"})");
  answerAvatarPatches(200);
  // Even a good answer brings no announcement for a jacket, unlike for hair.
  EXPECT_TRUE(updates.empty());
}

TEST_F(ProfileOutfitTest, HairAnnouncesOnlyAfterASuccessfulSave) {
  updates.clear();
  open("nova", "star_hair");
  ASSERT_TRUE(items.release("nova.star_hair"));
  world.step(0);
  ASSERT_EQ(avatarPatches().size(), 1u);
  // Colours are announced before their save is answered; hair waits for the answer, and a failed
  // one keeps it silent.
  EXPECT_TRUE(updates.empty());
  answerAvatarPatches(500);
  EXPECT_TRUE(updates.empty());
  EXPECT_EQ(world.console().last(), "❌ Error (500): can't update avatar.");
  // After the failure the same item can be opened again, which loads it and sends a new save.
  open("nova", "star_hair");
  ASSERT_TRUE(items.release("nova.star_hair"));
  world.step(0);
  answerAvatarPatches(200);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_TRUE(updates[0].outfit);
}

TEST_F(ProfileOutfitTest, AnItemWithoutAnyWearablePrintsAndSendsNothing) {
  // This item exists but holds empty voxel data, so with nova.missing_pants not stored either,
  // there is nothing that could be worn.
  platform.appBundle().add(ItemReference::require("official.pants"), VoxelItemData{});
  p->tabs[2].action(*p->profileNode());
  open("nova", "missing_pants");
  items.release("nova.missing_pants");
  world.step(0);
  items.release("official.pants");
  world.step(0);
  EXPECT_EQ(world.console().last(), "Error: invalid item.");
  EXPECT_TRUE(avatarPatches().empty());
  // A cell with a repo but no name can't make an item reference, so opening it has to send
  // nothing.
  GridCell nameless;
  nameless.repo = "nova";
  editor->grid->onOpen(*editor->grid, std::make_shared<GridCell>(nameless));
  EXPECT_TRUE(avatarPatches().empty());
}

}  // namespace
}  // namespace oblar::testing
