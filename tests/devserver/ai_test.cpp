/*
 * Checks the AI routes, which run no model and build placeholder answers from the request. Each
 * test posts as the user signed up in SetUp and checks the answer's format, then that repeating
 * the request gives identical bytes, then that bad fields get 400 and anonymous calls 401. Image
 * requests come back as a PNG, a voxel file or a data URL, depending on the output and asURL
 * fields.
 */
#include <array>

#include "devserver_fixture.hpp"
#include "platform/voxel_file.hpp"

namespace oblar::devserver::testing {
namespace {

class AiTest : public DevServerTest {
 protected:
  // The base must run first: signUp needs the server it starts.
  void SetUp() override {
    DevServerTest::SetUp();
    sam = signUp("sam");
  }
  Account sam;
};

TEST_F(AiTest, ChatAnswersALabelledDeterministicReply) {
  json body = {
      {"model", "gpt-3.5-turbo-0613"},
      {"messages",
       {{{"role", "system"}, {"content", "Be brief."}}, {{"role", "user"}, {"content", "Hi \"you\""}}}},
      {"temperature", 0.7}};
  Answer first = post("/ai/chatcompletions", body, &sam);
  ASSERT_EQ(first.status, 200) << first.body;
  json message = first.value()["choices"][0]["message"];
  EXPECT_EQ(message["role"], "assistant");
  const std::string content = message["content"];
  EXPECT_EQ(content.rfind("[Local reply]", 0), 0u);
  // The reply quotes the user's message, and the quotation marks in it must survive JSON encoding
  // both ways.
  EXPECT_NE(content.find("Hi \"you\""), std::string::npos);
  EXPECT_EQ(post("/ai/chatcompletions", body, &sam).body, first.body);

  EXPECT_EQ(post("/ai/chatcompletions", body).status, 401);
  // Refused in turn: no messages at all, a message without content, and a temperature that is not
  // a number.
  EXPECT_EQ(post("/ai/chatcompletions", json{{"messages", json::array()}}, &sam).status, 400);
  EXPECT_EQ(post("/ai/chatcompletions", json{{"messages", {{{"role", "user"}}}}}, &sam).status, 400);
  EXPECT_EQ(post("/ai/chatcompletions",
                 json{{"messages", {{{"role", "user"}, {"content", "x"}}}}, {"temperature", "hot"}}, &sam)
                .status,
            400);
}

TEST_F(AiTest, ImagesAsPictureShapeOrUrl) {
  Answer quad = post("/ai/imagegenerations", json{{"prompt", "a red fox"}, {"size", 64}}, &sam);
  ASSERT_EQ(quad.status, 200) << quad.body;
  EXPECT_EQ(quad.contentType, "image/png");
  EXPECT_EQ(quad.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // The notice is readable in the raw file bytes, so the picture itself says that it is a
  // placeholder.
  EXPECT_NE(quad.body.find("no AI model runs here"), std::string::npos);
  EXPECT_EQ(post("/ai/imagegenerations", json{{"prompt", "a red fox"}, {"size", 64}}, &sam).body, quad.body);

  json shapeRequest = {{"prompt", "a red fox"}, {"output", "Shape"}, {"pixelart", true}};
  Answer shape = post("/ai/imagegenerations", shapeRequest, &sam);
  ASSERT_EQ(shape.status, 200) << shape.body;
  EXPECT_EQ(shape.contentType, "application/octet-stream");
  // Read back with the app's own voxel reader, so the service must write a format the app accepts.
  VoxelFileResult read = readVoxelFile(ByteData(shape.body.begin(), shape.body.end()));
  ASSERT_TRUE(read.item) << read.error;
  ASSERT_EQ(read.item->shapes.size(), 1u);
  const VoxelShapeData& voxels = read.item->shapes[0];
  // 8 x 8 x 1 is 64 cells and the count is 64, so no cell is empty.
  EXPECT_EQ(voxels.size, (std::array<int, 3>{8, 8, 1}));
  EXPECT_EQ(voxels.blockCount(), 64u);
  EXPECT_EQ(voxels.palette.size(), 2u);
  EXPECT_NE(voxels.name.find("no AI model runs here"), std::string::npos);
  EXPECT_EQ(post("/ai/imagegenerations", shapeRequest, &sam).body, shape.body);

  json url = post("/ai/imagegenerations", json{{"prompt", "a red fox"}, {"asURL", true}}, &sam).value();
  EXPECT_EQ(url["url"].get<std::string>().rfind("data:image/png;base64,", 0), 0u);

  // An unknown output kind, a size that is too large and an empty prompt are all the caller's
  // errors.
  EXPECT_EQ(post("/ai/imagegenerations", json{{"prompt", "x"}, {"output", "Mesh"}}, &sam).status, 400);
  EXPECT_EQ(post("/ai/imagegenerations", json{{"prompt", "x"}, {"size", 5000}}, &sam).status, 400);
  EXPECT_EQ(post("/ai/imagegenerations", json{{"prompt", ""}}, &sam).status, 400);
  EXPECT_EQ(post("/ai/imagegenerations", json{{"prompt", "x"}}).status, 401);
}

}  // namespace
}  // namespace oblar::devserver::testing
