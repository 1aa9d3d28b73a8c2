/*
 * Drives the AI client through chats and image generation, with the fixture's fake HTTP client
 * holding requests until a test answers them. A test starts an operation, inspects the pending
 * request, then calls respond, which runs the callback before it returns, so results can be
 * checked on the next line. Chat tests also follow the message history, because that history is
 * what the next request sends. Image tests follow the answer into one of three forms: a quad, a
 * voxel shape or a URL text.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/ai.hpp"
#include "platform/image_quad.hpp"
#include "platform/voxel_file.hpp"
#include "platform/voxel_shape.hpp"
#include "tests/core/api_capture.hpp"
#include "tests/core/api_fixture.hpp"

namespace oblar::testing {
namespace {

class AiTest : public ::testing::Test, public ApiFixture {
 protected:
  Ai& ai() { return world.require<Ai>(); }
  // Decodes the body of a request that is still pending, so it has to be called before respond.
  // Once answered, a request leaves the pending list and index 0 means the next one. The texts
  // returned are the JSON-decoded ones, so a backslash seen here is part of the content itself and
  // not of the JSON encoding.
  std::vector<std::pair<std::string, std::string>> sentMessages(std::size_t index = 0) {
    std::vector<std::pair<std::string, std::string>> out;
    auto list = bodyOf(http->pending(index)).get("messages").asList();
    for (const auto& m : list->items) out.emplace_back(*m.get("role").asText(), *m.get("content").asText());
    return out;
  }
  // Pastes the content into the JSON unescaped, so the caller passes it already escaped: he said
  // \"yo\" in a raw string decodes to he said "yo".
  static std::string reply(std::string_view content) {
    return R"({"choices": [{"message": {"role": "assistant", "content": ")" + std::string(content) + R"("}}]})";
  }
};

TEST_F(AiTest, AConversationStartsWithItsContext) {
  EXPECT_TRUE(ai().CreateChat()->messages.empty());
  auto chat = ai().CreateChat("You are a \"pirate\"");
  ASSERT_EQ(chat->messages.size(), 1u);
  EXPECT_EQ(chat->messages[0], (AiMessage{"system", "You are a \"pirate\""}));
}

TEST_F(AiTest, AnEmptyPromptIsRefused) {
  auto chat = ai().CreateChat("ctx");
  Outcome empty, absent;
  chat->Say("", Capture{&empty});
  chat->Say(std::nullopt, Capture{&absent});
  EXPECT_EQ(empty.text, "Error: prompt is not valid");
  EXPECT_EQ(absent.text, "Error: prompt is not valid");
  // The context message is still the only entry, so a refused prompt leaves no trace that a later
  // request would send along.
  EXPECT_EQ(chat->messages.size(), 1u);
  EXPECT_TRUE(http->sent().empty());
}

TEST_F(AiTest, QuotesAreEscapedInTheHistoryButNotInTheReply) {
  auto chat = ai().CreateChat();
  std::optional<std::string> got;
  std::size_t historyAtCallback = 0;
  // The history size is taken inside the callback to pin the order of steps. It is 1 there and 2
  // after respond, so the callback runs before the assistant's message is appended.
  chat->Say(R"(say "hi")", [&](std::optional<ApiError> err, std::optional<std::string> text) {
    EXPECT_FALSE(err);
    got = text;
    historyAtCallback = chat->messages.size();
  });
  const HttpRequest& r = http->pending();
  EXPECT_EQ(r.url, url("/ai/chatcompletions"));
  EXPECT_EQ(r.headers, (HttpHeaders{{"Content-Type", "application/json"}}));
  EXPECT_EQ(bodyOf(r).get("model"), Value("gpt-3.5-turbo-0613"));
  EXPECT_EQ(bodyOf(r).get("temperature"), Value(0.7));
  // The backslashes survive JSON decoding, which shows that the prompt is escaped once when it
  // enters the history and again when the body is encoded.
  EXPECT_EQ(sentMessages(), (decltype(sentMessages()){{"user", R"(say \"hi\")"}}));
  http->respond(200, reply(R"(he said \"yo\")"));
  EXPECT_EQ(got, R"(he said "yo")");
  EXPECT_EQ(historyAtCallback, 1u);
  ASSERT_EQ(chat->messages.size(), 2u);
  // The callback got the plain quotes, while the history keeps the escaped form, the same form as
  // the user's prompt.
  EXPECT_EQ(chat->messages[1], (AiMessage{"assistant", R"(he said \"yo\")"}));
}

TEST_F(AiTest, AFailedSayKeepsItsPrompt) {
  auto chat = ai().CreateChat();
  Outcome first;
  chat->Say("one", Capture{&first});
  http->respond(500, "boom");
  EXPECT_EQ(first.text, "Error (500): boom");
  chat->Say("two", ignore);
  // The first request has been answered, so index 0 is now the second one. The prompt that failed
  // is sent again ahead of the new one, with no assistant message between them.
  EXPECT_EQ(sentMessages(), (decltype(sentMessages()){{"user", "one"}, {"user", "two"}}));
}

TEST_F(AiTest, ChatAnswersWithAnErrorTypeOrNoChoice) {
  auto chat = ai().CreateChat();
  Outcome refused, empty;
  chat->Say("a", Capture{&refused});
  http->respond(200, R"({"error": {"type": "T"}})");
  EXPECT_EQ(refused.text, "Error (T)");
  chat->Say("b", Capture{&empty});
  // A list without choices is not an error: the callback runs once with neither an error nor a
  // result.
  http->respond(200, R"({"choices": []})");
  EXPECT_EQ(empty.calls, 1);
  EXPECT_FALSE(empty.failed);
  EXPECT_FALSE(empty.hasResult);
  // Both entries are the prompts "a" and "b"; neither answer added an assistant message.
  EXPECT_EQ(chat->messages.size(), 2u);
}

TEST_F(AiTest, ChatCompletionsTemperatureAndMissingMessages) {
  api().aiChatCompletions(std::vector<AiMessage>{{"user", "x"}}, 0.2, ignore);
  EXPECT_EQ(bodyOf(http->pending()).get("temperature"), Value(0.2));
  Outcome o;
  api().aiChatCompletions(std::nullopt, Capture{&o});
  EXPECT_EQ(o.text, "Error: api.aiChatCompletions takes messages as a first parameter.");
  // The one request counted is the first call's. The call without messages was refused before
  // anything was sent.
  EXPECT_EQ(http->sent().size(), 1u);
}

TEST_F(AiTest, ImageDefaultsGiveAFiftyByFiftyQuad) {
  std::optional<AiImage> image;
  ai().CreateImage("a cat", [&](std::optional<ApiError> err, std::optional<AiImage> i) {
    EXPECT_FALSE(err);
    image = i;
  });
  const HttpRequest& r = http->pending();
  EXPECT_EQ(r.url, url("/ai/imagegenerations"));
  // Compared as text rather than decoded, so this pins the defaults together with the key order
  // and the absence of spaces.
  EXPECT_EQ(r.body, R"({"asURL":false,"output":"Quad","pixelart":false,"prompt":"a cat","size":256})");
  EXPECT_FALSE(r.privileged);
  http->respond(200, "PNGDATA");
  ASSERT_TRUE(image);
  auto* quad = std::get_if<std::shared_ptr<ImageQuad>>(&*image);
  // Checks two things before the dereferences below: that the variant holds a quad, and that the
  // pointer in it is not null.
  ASSERT_TRUE(quad && *quad);
  EXPECT_EQ((*quad)->width(), 50);
  EXPECT_EQ((*quad)->height(), 50);
  EXPECT_EQ((*quad)->image(), (ByteData{'P', 'N', 'G', 'D', 'A', 'T', 'A'}));
  EXPECT_FALSE((*quad)->parent());
}

// A voxel file of one shape: 4 x 3 x 2 blocks from (0, 1, 0), with an optional collision box.
ByteData shapeFile(std::optional<AxisBox> collisionBox) {
  // Filling the whole grid with 1 makes all 4 * 3 * 2 = 24 cells count as blocks, the number the
  // shape test expects back.
  VoxelShapeData shape;
  shape.name = "cat";
  shape.palette = {RgbaColor(200, 10, 10)};
  shape.resize({0, 1, 0}, {4, 3, 2});
  std::fill(shape.blocks.begin(), shape.blocks.end(), 1);
  shape.collisionBox = collisionBox;
  return writeVoxelFile(VoxelItemData{{}, {shape}});
}

TEST_F(AiTest, AShapeAnswerStandsOnTheBottomCentreOfItsBox) {
  // The pivot takes x and z from half the block extents and y from the bottom of the box. For 4 x
  // 3 x 2 blocks that is x 2 and z 1, with y 1 from the blocks themselves or y 2 from the file's
  // box. The expected collision box is a unit cube standing on the bottom centre of the box: (0,
  // 2, 0) to (8, 10, 4) has its bottom centre at (4, 2, 2), giving (3.5, 2, 1.5) to (4.5, 3, 2.5).
  struct Case {
    std::optional<AxisBox> fileBox;
    Vec3 pivot;
    AxisBox collisionBox;
  };
  const Case cases[] = {
      {std::nullopt, {2, 1, 1}, AxisBox({1.5, 1, 0.5}, {2.5, 2, 1.5})},
      {AxisBox({0, 2, 0}, {8, 10, 4}), {2, 2, 1}, AxisBox({3.5, 2, 1.5}, {4.5, 3, 2.5})},
  };
  for (const auto& c : cases) {
    std::optional<AiImage> image;
    ai().CreateImage("x", {.size = 64, .output = "Shape", .pixelart = true},
                     [&](std::optional<ApiError> err, std::optional<AiImage> i) {
                       EXPECT_FALSE(err);
                       image = i;
                     });
    EXPECT_EQ(bodyOf(http->pending()).get("size"), Value(64));
    ByteData bytes = shapeFile(c.fileBox);
    // Built from iterators, so zero bytes in the voxel data are kept and do not end the text.
    http->respond(200, std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(image);
    auto* shape = std::get_if<std::shared_ptr<VoxelShape>>(&*image);
    ASSERT_TRUE(shape && *shape);
    EXPECT_EQ((*shape)->blockCount(), 24u);
    EXPECT_EQ((*shape)->pivot(), c.pivot);
    EXPECT_EQ((*shape)->assignedCollisionBox(), c.collisionBox);
  }
}

TEST_F(AiTest, ImageOutputsAndUrls) {
  Outcome refused;
  // The output name is checked before a request is made. The caller gets a handle that refers to
  // nothing, and the error arrives through the callback during the call.
  EXPECT_FALSE(api().aiImageGenerations("x", {.output = "Cube"}, Capture{&refused}).refersToRequest());
  EXPECT_EQ(refused.text, "Error: output can only be \"Shape\" or \"Quad\".");
  EXPECT_TRUE(http->sent().empty());

  std::optional<AiImage> url;
  // With asURL set, the answer is read as JSON and yields the text alternative, even though the
  // output asked for is a shape.
  ai().CreateImage("x", {.output = "Shape", .asURL = true}, [&](auto, std::optional<AiImage> i) { url = i; });
  http->respond(200, R"({"url": "https://img.test/1.png"})");
  ASSERT_TRUE(url);
  ASSERT_TRUE(std::holds_alternative<std::string>(*url));
  EXPECT_EQ(std::get<std::string>(*url), "https://img.test/1.png");
}

TEST_F(AiTest, AShapeAnswerThatIsNoVoxelFileIsAnError) {
  ByteData truncated = shapeFile(std::nullopt);
  // One byte short, so the file begins correctly and fails only at its end, while "VOX" fails near
  // the start.
  truncated.resize(truncated.size() - 1);
  for (const std::string& body : {std::string("VOX"), std::string(truncated.begin(), truncated.end())}) {
    Outcome o;
    api().aiImageGenerations("x", {.output = "Shape"}, Capture{&o});
    http->respond(200, body);
    EXPECT_EQ(o.calls, 1);
    EXPECT_TRUE(o.failed);
    EXPECT_FALSE(o.hasResult);
    // The expected text comes from reading the same bytes directly, so the reader's message must
    // reach the callback unchanged. The prefix check below also rules out two empty texts
    // agreeing.
    EXPECT_EQ(o.text, readVoxelFile(ByteData(body.begin(), body.end())).error);
    EXPECT_TRUE(o.text.starts_with("voxel file: ")) << o.text;
  }
}

TEST(AiShapeFitTest, TheShapeStandsOnTheBottomCentreOfItsBox) {
  // Here half the extents and the box's centre coincide: 8 / 2 = 4 and 4 / 2 = 2. The height of 12
  // plays no part, since y comes from the box's bottom at 2.
  AiShapeFit fit = aiShapeFit(AxisBox({0, 2, 0}, {8, 10, 4}), {8, 12, 4});
  EXPECT_EQ(fit.pivot, (Vec3{4, 2, 2}));
  EXPECT_EQ(fit.collisionBox, AxisBox({3.5, 2, 1.5}, {4.5, 3, 2.5}));
}

}  // namespace
}  // namespace oblar::testing
