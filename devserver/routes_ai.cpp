// The two AI endpoints. No model runs here: the answers are fixed, labelled placeholders
// made from the request alone.
#include <fmt/format.h>

#include "devserver/auth.hpp"
#include "devserver/crypto.hpp"
#include "devserver/http_util.hpp"
#include "devserver/png.hpp"
#include "devserver/router.hpp"
#include "platform/voxel_file.hpp"

namespace oblar::devserver {

namespace {

constexpr const char* kLabel = "oblar-devserver local placeholder (no AI model runs here)";
// Bounds the work of one request: at 1024 x 1024 the raw picture is 1024 * (1 + 3 * 1024) =
// 3146752 bytes.
constexpr int kMaxImageSize = 1024;

// Has to run before chat reads the last message, which relies on a non-empty list whose entries
// have a text content.
void checkMessages(const json& body) {
  auto it = body.find("messages");
  if (it == body.end() || !it->is_array() || it->empty()) fail(400, "messages should be a non-empty list");
  for (const auto& m : *it) {
    if (!m.is_object()) fail(400, "each message should be a record of role and content");
    requiredText(m, "role");
    requiredText(m, "content");
  }
}

void chat(Service& s, const httplib::Request& req, httplib::Response& res) {
  requireCaller(s, req);
  json body = jsonBody(req);
  onlyKeys(body, {"model", "messages", "temperature"});
  // This call and the next only check the types of the optional fields; their values have no
  // effect on the reply.
  textField(body, "model");
  numberField(body, "temperature");
  checkMessages(body);
  const auto& messages = body["messages"];
  std::string last = messages.back()["content"].get<std::string>();
  std::string content = fmt::format(
      "[Local reply] No language model runs on this machine. I received {} message(s); "
      "the last one reads: {}",
      messages.size(), last);
  sendJson(res, {{"model", "oblar-devserver-local"},
                 {"choices", json::array({{{"index", 0},
                                           {"message", {{"role", "assistant"}, {"content", content}}},
                                           {"finish_reason", "stop"}}})}});
}

// A grid of cells in two colours, all from the prompt's hash.
struct Pattern {
  // Cells along each side of the square grid.
  int cells;
  Rgb colors[2];
  std::string hash;  // 32 bytes
  // Numbers the cells row by row and takes one bit of the hash for each, lowest bit of a byte
  // first. With 8 cells a side, cell (3, 2) is bit 2 * 8 + 3 = 19, which is bit 3 of byte 2. The
  // remainder keeps the index inside the 32 bytes, and the cast to unsigned keeps a negative char
  // from being shifted.
  int at(int cx, int cy) const {
    int bit = (cy * cells + cx) % 256;
    return (static_cast<unsigned char>(hash[bit / 8]) >> (bit % 8)) & 1;
  }
};

// The same prompt gives the same pattern each time. The first six bytes of the hash serve as the
// two colours and also as cell bits. The 16 x 16 grid uses all 256 bits, the coarser pixelart grid
// of 8 x 8 only the first 64.
Pattern patternFor(const std::string& prompt, bool pixelart) {
  std::string hash = sha256(prompt);
  auto byte = [&](int i) { return static_cast<std::uint8_t>(hash[i]); };
  return {pixelart ? 8 : 16, {{byte(0), byte(1), byte(2)}, {byte(3), byte(4), byte(5)}}, hash};
}

// Scales by integer division: at size 256 with 16 cells, x = 40 falls in cell 40 * 16 / 256 = 2.
// Sizes that aren't a multiple of the cell count give cells of uneven width, and below the cell
// count some cells don't show.
std::string quadImage(const Pattern& p, int size) {
  return encodePng(
      size, size, [&](int x, int y) { return p.colors[p.at(x * p.cells / size, y * p.cells / size)]; },
      kLabel);
}

// A voxel file of one flat shape named by the label, one block deep, with y up: every cell a
// block of one of the two colours.
std::string shapeData(const Pattern& p) {
  VoxelShapeData shape;
  shape.name = kLabel;
  for (const auto& c : p.colors) shape.palette.push_back(RgbaColor(c.r, c.g, c.b));
  shape.resize({0, 0, 0}, {p.cells, p.cells, 1});
  for (int cy = 0; cy < p.cells; ++cy) {
    // Row 0 of the pattern is the top one, so it goes to the highest y and the shape looks the
    // same way up as the picture. Adding 1 turns the bit into block 1 or 2, so no cell is left at
    // 0.
    for (int cx = 0; cx < p.cells; ++cx) shape.setBlock(cx, p.cells - 1 - cy, 0, p.at(cx, cy) + 1);
  }
  ByteData file = writeVoxelFile(VoxelItemData{{}, {std::move(shape)}});
  return std::string(file.begin(), file.end());
}

void image(Service& s, const httplib::Request& req, httplib::Response& res) {
  requireCaller(s, req);
  json body = jsonBody(req);
  onlyKeys(body, {"prompt", "size", "output", "pixelart", "asURL"});
  std::string prompt = requiredText(body, "prompt");
  if (prompt.empty()) fail(400, "prompt is empty");
  double size = numberField(body, "size").value_or(256);
  // The range comes first because converting a double that doesn't fit an int is undefined. The
  // last test refuses fractions: 256.5 becomes 256 and differs.
  if (size < 1 || size > kMaxImageSize || size != static_cast<int>(size)) {
    fail(400, "size should be a whole number from 1 to 1024");
  }
  std::string output = textField(body, "output").value_or("Quad");
  if (output != "Quad" && output != "Shape") fail(400, "output should be Quad or Shape");
  Pattern pattern = patternFor(prompt, boolField(body, "pixelart").value_or(false));
  bool shape = output == "Shape";
  // The size affects only the picture; a shape is always as many blocks wide as the pattern has
  // cells, though a bad size is refused for it too.
  std::string data = shape ? shapeData(pattern) : quadImage(pattern, static_cast<int>(size));
  const char* type = shape ? "application/octet-stream" : "image/png";
  if (boolField(body, "asURL").value_or(false)) {
    // Puts the whole file into the URL itself, so nothing has to be stored or served later.
    sendJson(res, {{"url", fmt::format("data:{};base64,{}", type, base64Encode(data))}});
  } else {
    res.set_content(data, type);
  }
}

}  // namespace

void addAiRoutes(Router& router) {
  Service& s = router.service();
  router.post("/ai/chatcompletions", [&s](const auto& req, auto& res) { chat(s, req, res); });
  router.post("/ai/imagegenerations", [&s](const auto& req, auto& res) { image(s, req, res); });
}

}  // namespace oblar::devserver
