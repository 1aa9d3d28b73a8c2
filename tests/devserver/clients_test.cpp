// The app's web-API clients over libcurl against the local web service, stepped by a world.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/system_api.hpp"
#include "tests/support/clients_fixture.hpp"
#include "platform/curl_http.hpp"
#include "platform/image_quad.hpp"
#include "platform/json.hpp"
#include "platform/voxel_shape.hpp"
#include "tests/support/test_http_server.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar::devserver::testing {
namespace {

using oblar::testing::WorldFixture;

using ClientsTest = ClientsFixture;

TEST_F(ClientsTest, SignUpThenAuthenticatedReads) {
  // Both clients must point at this test's own server before any request is made.
  EXPECT_EQ(api_->kApiAddr, origin());
  EXPECT_EQ(sys_->kApiAddr, origin());
  Account sam = join("sam");
  ASSERT_EQ(sam.id.size(), 36u);
  ASSERT_FALSE(sam.token.empty());

  // ask passes a callback of the named type to the request and returns the arguments it was called
  // with as a tuple. OkCallback gives a success flag, an optional value and an error text;
  // ErrCallback gives an optional error and an optional value; the Done and Only kinds carry no
  // value.
  auto [ok, user, text] = ask<OkCallback<UserRecord>>(
      [&](auto cb) { api_->getUserInfo(sam.id, cb, {"created", "nbFriends"}); });
  ASSERT_TRUE(ok) << text.value_or("");
  EXPECT_EQ(user.value().username, "sam");
  EXPECT_TRUE(user.value().created.has_value());
  EXPECT_EQ(user.value().nbFriends, 0);

  auto [idErr, id] = ask<ErrCallback<std::string>>([&](auto cb) { api_->getUserId("sam", cb); });
  EXPECT_EQ(id, sam.id);
  auto [balanceErr, balance] = ask<ErrCallback<BalanceRecord>>([&](auto cb) { sys_->getBalance(cb); });
  ASSERT_FALSE(balanceErr) << balanceErr->message;
  EXPECT_TRUE(balance.value().total.has_value());
  // Naming yourself is allowed here; another user's name gets 403, as a later test shows.
  auto [ownErr, own] = ask<ErrCallback<BalanceRecord>>([&](auto cb) { api_->getBalance("sam", cb); });
  EXPECT_FALSE(ownErr);
  auto [checkOk, taken, checkText] =
      ask<OkCallback<UsernameCheckRecord>>([&](auto cb) { sys_->checkUsername("sam", cb); });
  // The check succeeds as a request and reports the name as taken, because sam has just signed up
  // with it.
  EXPECT_EQ(taken.value().available, false);

  // Neither side's log shows the token or the password.
  for (const auto& line : clientLog_) {
    EXPECT_EQ(line.find(sam.token), std::string::npos) << line;
    EXPECT_EQ(line.find("correct horse"), std::string::npos) << line;
  }
  for (const auto& line : logLines()) EXPECT_EQ(line.find(sam.token), std::string::npos) << line;
}

TEST_F(ClientsTest, FriendRequestSentListedAcceptedAndPoked) {
  Account bo = join("bo");
  // join also signs the new user in, so the one who joined last is the sender of what follows.
  // Joining bo after sam would reverse the roles.
  Account sam = join("sam");  // signed in

  auto [sent, sentText] = ask<OkDoneCallback>([&](auto cb) { sys_->sendFriendRequest(bo.id, cb); });
  ASSERT_TRUE(sent) << sentText.value_or("");
  auto [listed, pending, listedText] =
      ask<OkCallback<std::vector<std::string>>>([&](auto cb) { sys_->getSentFriendRequests(cb); });
  ASSERT_TRUE(listed) << listedText.value_or("");
  // The list holds bare user ids, here the recipient's.
  EXPECT_EQ(*pending, std::vector<std::string>{bo.id});
  auto [found, users, foundText] =
      ask<OkCallback<std::vector<UserRecord>>>([&](auto cb) { sys_->searchUser("bo", cb); });
  ASSERT_TRUE(found && users.value().size() == 1u) << foundText.value_or("");
  EXPECT_EQ(users.value().front().id, bo.id);
  // Search results depend on who asks: sam's pending request shows on bo's record.
  EXPECT_EQ(users.value().front().hasBeenSentARequest, true);

  // Switches the identity that both clients send, so api_ and sys_ now speak as bo.
  signIn(bo);
  auto [received, from, receivedText] =
      ask<OkCallback<std::vector<std::string>>>([&](auto cb) { api_->getReceivedFriendRequests(cb); });
  EXPECT_EQ(from.value_or(std::vector<std::string>{}), std::vector<std::string>{sam.id});
  // A request is answered by its sender's id, so bo passes sam's.
  auto [accepted, acceptText] =
      ask<OkDoneCallback>([&](auto cb) { sys_->replyToFriendRequest(sam.id, true, cb); });
  ASSERT_TRUE(accepted) << acceptText.value_or("");
  auto [countOk, count, countText] = ask<OkCallback<std::size_t>>([&](auto cb) { sys_->getFriendCount(cb); });
  EXPECT_EQ(count, 1u);

  // Back to the sender: the friendship must show from this side too, and the accepted request must
  // be gone from the pending list.
  signIn(sam);
  auto [friendsOk, friends, friendsText] =
      ask<OkCallback<std::vector<std::string>>>([&](auto cb) { api_->getFriends(cb); });
  EXPECT_EQ(friends.value_or(std::vector<std::string>{}), std::vector<std::string>{bo.id});
  auto [pendingOk, none, pendingText] =
      ask<OkCallback<std::vector<std::string>>>([&](auto cb) { api_->getSentFriendRequests(cb); });
  EXPECT_TRUE(none && none->empty());
  // Poking goes by username, unlike the friend requests above, which go by id.
  auto [pokeErr, poked] = ask<ErrCallback<Value>>([&](auto cb) { sys_->pokeUser("bo", cb); });
  EXPECT_FALSE(pokeErr) << (pokeErr ? pokeErr->message : "");
  EXPECT_TRUE(poked && poked->get("message").isText());
}

TEST_F(ClientsTest, WorldDraftCreatedPatchedLikedAndPublished) {
  Account sam = join("sam");
  auto [createErr, created] = ask<ErrCallback<WorldRecord>>(
      [&](auto cb) { sys_->createWorld({.title = "Lava Lake"}, cb); });
  ASSERT_FALSE(createErr) << createErr->message;
  // Checked with ASSERT because the id is dereferenced next and every later step needs it.
  ASSERT_TRUE(created && created.value().id);
  const std::string id = *created.value().id;
  EXPECT_EQ(created.value().authorName, "sam");
  EXPECT_EQ(created.value().authorId, sam.id);
  EXPECT_EQ(created.value().likes, 0);
  // createdTime is in Unix seconds and the bound falls in November 2023. A date that was missing
  // or could not be read becomes 0 and fails.
  EXPECT_GT(created.value().createdTime.value_or(0), 1'700'000'000);  // the service's date was read

  // Only the description is sent, so the title must come back unchanged. The ampersand checks that
  // text is not escaped or cut along the way.
  auto [patchErr, patched] = ask<ErrCallback<WorldRecord>>(
      [&](auto cb) { sys_->patchWorld(id, {.description = "Hot & bubbly"}, cb); });
  ASSERT_FALSE(patchErr) << patchErr->message;
  EXPECT_EQ(patched.value().description, "Hot & bubbly");
  EXPECT_EQ(patched.value().title, "Lava Lake");

  auto [likeErr] = ask<ErrOnlyCallback>([&](auto cb) { sys_->likeWorld(id, true, cb); });
  ASSERT_FALSE(likeErr) << likeErr->message;
  auto [getErr, world] = ask<ErrCallback<WorldRecord>>([&](auto cb) { api_->getWorld(id, cb); });
  ASSERT_FALSE(getErr) << getErr->message;
  // likes is the total over all users, while liked tells whether the caller is among them.
  EXPECT_EQ(world.value().likes, 1);
  EXPECT_EQ(world.value().liked, true);

  // Callers put "+" for a space in a search text.
  auto [publishedErr, published] = ask<ErrCallback<std::vector<WorldRecord>>>([&](auto cb) {
    // The plus must reach the service as a space, and the match ignores case, so this finds "Lava
    // Lake".
    api_->getPublishedWorlds({.list = "recent", .search = "lava+lake"}, cb);
  });
  ASSERT_FALSE(publishedErr) << publishedErr->message;
  ASSERT_EQ(published.value().size(), 1u);
  EXPECT_EQ(published.value().front().id, id);
  EXPECT_EQ(published.value().front().liked, true);

  // The same world is also listed under its author's repo, with the patched description.
  auto [draftsErr, drafts] = ask<ErrCallback<std::vector<WorldRecord>>>(
      [&](auto cb) { sys_->getWorlds({.repo = "sam"}, cb); });
  ASSERT_TRUE(drafts && drafts.value().size() == 1u);
  EXPECT_EQ(drafts.value().front().description, "Hot & bubbly");

  // Taking the like back must undo both the count and the caller's own flag.
  auto [unlikeErr] = ask<ErrOnlyCallback>([&](auto cb) { sys_->likeWorld(id, false, cb); });
  auto [againErr, again] = ask<ErrCallback<WorldRecord>>([&](auto cb) { api_->getWorld(id, cb); });
  EXPECT_EQ(again.value().likes, 0);
  EXPECT_EQ(again.value().liked, false);
}

TEST_F(ClientsTest, TakenItemNameAndWorldTitleAre409) {
  join("sam");
  // checkItemName turns the display name into the form the service stores: "Red Lamp" becomes
  // "red_lamp".
  const std::string slug = *Api::checkItemName("Red Lamp").name;
  auto [firstErr, item] = ask<ErrCallback<ItemRecord>>([&](auto cb) { sys_->createItem({.name = slug}, cb); });
  ASSERT_FALSE(firstErr) << firstErr->message;
  EXPECT_EQ(item.value().name, "red_lamp");
  EXPECT_EQ(item.value().repo, "sam");
  auto [itemErr, noItem] = ask<ErrCallback<ItemRecord>>([&](auto cb) { sys_->createItem({.name = slug}, cb); });
  ASSERT_TRUE(itemErr);
  // Compares the whole error, status and text. The text is the client's own and the same for other
  // failures, so the 409 is what tells that the name was taken.
  EXPECT_EQ(*itemErr, Api::error(409, "could not create item"));
  EXPECT_FALSE(noItem);

  // The answer is dropped on purpose; this call only occupies the title for the next one.
  ask<ErrCallback<WorldRecord>>([&](auto cb) { sys_->createWorld({.title = "Moon Base"}, cb); });
  auto [worldErr, noWorld] =
      ask<ErrCallback<WorldRecord>>([&](auto cb) { sys_->createWorld({.title = "Moon Base"}, cb); });
  ASSERT_TRUE(worldErr);
  EXPECT_EQ(*worldErr, Api::error(409, "could not create world"));

  auto [listErr, items] =
      ask<ErrCallback<std::vector<ItemRecord>>>([&](auto cb) { api_->getItems({.repo = "sam"}, cb); });
  // One item and not two: the refused creation left nothing behind.
  EXPECT_EQ(items.value_or(std::vector<ItemRecord>{}).size(), 1u);
}

TEST_F(ClientsTest, MissingIdentityIs401AndAnotherUsersDataIs403) {
  // Nobody has joined yet, so these two calls go out without any identity.
  auto [friendsOk, friends, friendsText] =
      ask<OkCallback<std::vector<std::string>>>([&](auto cb) { api_->getFriends(cb); });
  EXPECT_FALSE(friendsOk);
  EXPECT_EQ(friendsText, "http status not 200: 401");
  auto [createErr, created] =
      ask<ErrCallback<WorldRecord>>([&](auto cb) { sys_->createWorld({.title = "Nope"}, cb); });
  ASSERT_TRUE(createErr);
  EXPECT_EQ(*createErr, Api::error(401, "could not create world"));

  Account sam = join("sam");
  // A real user id with a wrong token, set directly on the HTTP client because signIn would use
  // the right one.
  http_->setIdentity(HttpIdentity{sam.id, "not-the-token"});
  auto [badErr, badBalance] = ask<ErrCallback<BalanceRecord>>([&](auto cb) { api_->getBalance(cb); });
  ASSERT_TRUE(badErr);
  EXPECT_EQ(badErr->message, "Error (401): can't get balance.");

  signIn(sam);
  // sam's identity is valid now, but this seed world belongs to someone else: known but not
  // allowed is 403, unknown is 401.
  auto [patchErr, patched] = ask<ErrCallback<WorldRecord>>(
      [&](auto cb) { sys_->patchWorld(kSeedSkyIslands, {.description = "mine now"}, cb); });
  ASSERT_TRUE(patchErr);
  EXPECT_EQ(*patchErr, Api::error(403, "could not modify world"));
  // The text differs from the earlier failure only in the status, so the client passes the
  // service's code on.
  auto [otherErr, other] = ask<ErrCallback<BalanceRecord>>([&](auto cb) { api_->getBalance("nova", cb); });
  ASSERT_TRUE(otherErr);
  EXPECT_EQ(otherErr->message, "Error (403): can't get balance.");
}

TEST_F(ClientsTest, MalformedBodyGets400AndTheServiceGoesOn) {
  join("sam");
  // The address is put together by hand because the typed likeWorld takes a bool and could not
  // send these bodies.
  const std::string url = origin() + "/worlds/" + kSeedSkyIslands + "/likes";
  // In turn: JSON that breaks off, a value of the wrong type, and an array where a record is
  // expected.
  for (const std::string body : {R"({"value": tru)", R"({"value": "yes"})", R"([true])"}) {
    auto [answer] = ask<HttpCallback>(
        [&](auto cb) { f_.platform.http().patch(f_.access(), url, HttpBody{body}, cb); });
    EXPECT_EQ(answer.status, 400) << body;
    JsonDecoded decoded = JsonCodec::decode(answer.text());
    // The error body must itself be valid JSON, or the lookup on the next line would mean nothing.
    ASSERT_FALSE(decoded.error) << answer.text();
    EXPECT_EQ(decoded.value.get("error").get("status").asNumber(), 400) << answer.text();
  }
  auto [err, world] = ask<ErrCallback<WorldRecord>>([&](auto cb) { api_->getWorld(kSeedSkyIslands, cb); });
  ASSERT_FALSE(err) << err->message;
  EXPECT_EQ(world.value().title, "Sky Islands");
  // Still not liked, so none of the three bad bodies took effect as a like.
  EXPECT_EQ(world.value().liked, false);
}

TEST_F(ClientsTest, ProfileAvatarItemAndRequestChanges) {
  Account sam = join("sam");
  auto [infoErr] = ask<ErrOnlyCallback>(
      [&](auto cb) { sys_->patchUserInfo({{"bio", "Builds lamps."}, {"github", "sam-gh"}}, cb); });
  ASSERT_FALSE(infoErr) << infoErr->message;
  // x is requested but was never set, so it must come back empty and not as an empty text or an
  // error.
  auto [userOk, user, userText] =
      ask<OkCallback<UserRecord>>([&](auto cb) { sys_->getUserInfo(sam.id, cb, {"bio", "github", "x"}); });
  EXPECT_EQ(user.value().bio, "Builds lamps.");
  EXPECT_EQ(user.value().github, "sam-gh");
  EXPECT_FALSE(user.value().x);

  // Only these two fields are filled in; the read below checks that both were stored.
  AvatarRecord change;
  change.hair = "official.hair";
  change.skinColor = ColorRecord{200, 150, 120};
  // The callback type is written out because this one delivers a plain bool next to the error, not
  // an optional value.
  auto [avatarErr, updated] = ask<std::function<void(std::optional<ApiError>, bool)>>(
      [&](auto cb) { sys_->updateAvatar(change, cb); });
  ASSERT_FALSE(avatarErr) << avatarErr->message;
  EXPECT_TRUE(updated);
  auto [readErr, avatar] = ask<ErrCallback<AvatarRecord>>([&](auto cb) { api_->getAvatar(sam.id, cb); });
  EXPECT_EQ(avatar.value().hair, "official.hair");
  EXPECT_EQ(avatar.value().skinColor, change.skinColor);

  auto [createErr, item] = ask<ErrCallback<ItemRecord>>([&](auto cb) { sys_->createItem({.name = "lamp"}, cb); });
  // Every later step dereferences this id, so the test stops here if the item was not created.
  ASSERT_TRUE(item && item.value().id) << (createErr ? createErr->message : "");
  auto [patchErr, patched] = ask<ErrCallback<ItemRecord>>(
      [&](auto cb) { sys_->patchItem(*item.value().id, {.description = "Glows."}, cb); });
  EXPECT_EQ(patched.value().description, "Glows.");
  auto [likeErr] = ask<ErrOnlyCallback>([&](auto cb) { sys_->likeItem(*item.value().id, true, cb); });
  ASSERT_FALSE(likeErr) << likeErr->message;
  auto [getErr, liked] = ask<ErrCallback<ItemRecord>>([&](auto cb) { api_->getItem(*item.value().id, cb); });
  EXPECT_EQ(liked.value().likes, 1);
  EXPECT_EQ(liked.value().liked, true);

  auto [sent, sentText] = ask<OkDoneCallback>([&](auto cb) { sys_->sendFriendRequest(kSeedAda, cb); });
  // Cancelling names the recipient, as sending did. The empty list afterwards shows that the
  // request was withdrawn and not just hidden from ada.
  auto [cancelled, cancelText] = ask<OkDoneCallback>([&](auto cb) { sys_->cancelFriendRequest(kSeedAda, cb); });
  EXPECT_TRUE(cancelled) << cancelText.value_or("");
  auto [pendingOk, pending, pendingText] =
      ask<OkCallback<std::vector<std::string>>>([&](auto cb) { sys_->getSentFriendRequests(cb); });
  EXPECT_TRUE(pending && pending->empty());
  auto [secretOk, message, secretText] = ask<OkCallback<std::string>>([&](auto cb) { sys_->postSecret("hi", cb); });
  EXPECT_TRUE(secretOk && message) << secretText.value_or("");
}

// Every public read of the seed catalogue, to catch a client and the service reading a shape
// differently.
TEST_F(ClientsTest, PublicReadsOfTheSeedCatalogue) {
  auto [versionErr, version] = ask<ErrCallback<std::string>>([&](auto cb) { api_->getMinAppVersion(cb); });
  EXPECT_EQ(version, "0.0.1");
  auto [serversErr, servers] =
      ask<ErrCallback<std::vector<ServerRecord>>>([&](auto cb) { api_->getServers(kSeedSkyIslands, cb); });
  ASSERT_FALSE(serversErr) << serversErr->message;
  ASSERT_GE(servers.value().size(), 2u);
  // The last server in the list comes without a player count, which the client must turn into 0
  // and not leave empty.
  EXPECT_EQ(servers.value().back().players, 0);  // left out by the service, filled in by the client
  EXPECT_GT(servers.value().front().maxPlayers.value_or(0), 0);
  auto [thumbErr, png] = ask<ErrCallback<ByteData>>([&](auto cb) { api_->getWorldThumbnail(kSeedSkyIslands, cb); });
  ASSERT_FALSE(thumbErr) << thumbErr->message;
  // Compares the first four bytes of the PNG signature. The \x89 escape ends before the P, which
  // is not a hex digit.
  EXPECT_EQ(std::string(png.value().begin(), png.value().end()).substr(0, 4), "\x89PNG");
  auto [featuredErr, featured] =
      ask<ErrCallback<std::vector<WorldRecord>>>([&](auto cb) { api_->getPublishedWorlds({.list = "featured"}, cb); });
  EXPECT_FALSE(featured.value_or(std::vector<WorldRecord>{}).empty());

  auto [avatarErr, avatar] = ask<ErrCallback<AvatarRecord>>([&](auto cb) { api_->getAvatar("pixel", cb); });
  ASSERT_FALSE(avatarErr) << avatarErr->message;
  // Worn items are named by repo and item name joined with a dot, so users can wear their own
  // items or official ones.
  EXPECT_EQ(avatar.value().boots, "pixel.neon_boots");
  EXPECT_EQ(avatar.value().hair, "official.hair");
  // Two categories in one query mean either of them, so each result must belong to one or the
  // other.
  auto [wearErr, wearables] = ask<ErrCallback<std::vector<ItemRecord>>>(
      [&](auto cb) { api_->getItems({.category = {"hair", "boots"}, .page = 1, .perpage = 250}, cb); });
  ASSERT_FALSE(wearErr) << wearErr->message;
  ASSERT_FALSE(wearables.value().empty());
  for (const auto& item : *wearables) EXPECT_TRUE(item.category == "hair" || item.category == "boots");
  // Reads the first listed item again by its id, so that the list and the single read must agree
  // on the name.
  auto [itemErr, item] = ask<ErrCallback<ItemRecord>>([&](auto cb) { api_->getItem(*wearables.value().front().id, cb); });
  ASSERT_FALSE(itemErr) << itemErr->message;
  EXPECT_EQ(item.value().name, wearables.value().front().name);
  // The caller is anonymous here, so liked is present and false.
  EXPECT_EQ(item.value().liked, false);
  auto [missingErr, missing] = ask<ErrCallback<WorldRecord>>([&](auto cb) { api_->getWorld("no such world", cb); });
  // Unlike the friend list's error, this text does not include the status code.
  EXPECT_EQ(missingErr, apiError("http status not 200"));
}

TEST_F(ClientsTest, AiRequestsGetTheLocalPlaceholders) {
  join("sam");
  auto [chatErr, reply] = ask<ErrCallback<AiMessage>>(
      [&](auto cb) { api_->aiChatCompletions(std::vector<AiMessage>{{"user", "Hello there"}}, cb); });
  ASSERT_FALSE(chatErr) << chatErr->message;
  EXPECT_EQ(reply.value().role, "assistant");
  EXPECT_TRUE(reply.value().content.starts_with("[Local reply]")) << reply.value().content;
  auto [quadErr, quad] = ask<ErrCallback<AiImage>>([&](auto cb) { api_->aiImageGenerations("a red cat", cb); });
  ASSERT_FALSE(quadErr) << quadErr->message;
  // The result is a variant whose type follows the options: a picture by default, a voxel shape
  // for "Shape", a text for asURL. std::get throws if it holds another kind, which fails the test.
  auto& image = std::get<std::shared_ptr<ImageQuad>>(quad.value());
  EXPECT_EQ(image->width(), 50);
  EXPECT_EQ(std::string(image->image().begin(), image->image().end()).substr(0, 4), "\x89PNG");
  auto [shapeErr, shape] = ask<ErrCallback<AiImage>>(
      [&](auto cb) { api_->aiImageGenerations("a red cat", {.output = "Shape", .pixelart = true}, cb); });
  ASSERT_FALSE(shapeErr) << shapeErr->message;
  auto& voxels = std::get<std::shared_ptr<VoxelShape>>(shape.value());
  EXPECT_EQ(voxels->size(), (Vec3{8, 8, 1}));
  // The pivot is the middle of the bottom edge: half of the width 8 is 4, the height is 0, and
  // half of the depth 1 is 0.5.
  EXPECT_EQ(voxels->pivot(), (Vec3{4, 0, 0.5}));
  // A one-unit cube standing on the pivot, much narrower than the shape: x runs from 3.5 to 4.5
  // around 4, z from 0 to 1 around 0.5, and y from 0 to 1.
  EXPECT_EQ(voxels->assignedCollisionBox(), AxisBox({3.5, 0, 0}, {4.5, 1, 1}));
  // asURL wins over the output kind: a shape was asked for, but the answer is a data URL as text.
  auto [urlErr, url] = ask<ErrCallback<AiImage>>(
      [&](auto cb) { api_->aiImageGenerations("a red cat", {.output = "Shape", .asURL = true}, cb); });
  ASSERT_FALSE(urlErr) << urlErr->message;
  const auto& text = std::get<std::string>(url.value());
  EXPECT_TRUE(text.starts_with("data:")) << text;
}

}  // namespace
}  // namespace oblar::devserver::testing
