/*
 * Sends chat and image requests to the AI endpoints and turns the answers into messages, quads,
 * voxel shapes or URLs. The shorter overloads fill in defaults and pass on to the full ones, which
 * refuse bad arguments before a request is made. Each handler checks the status first and then
 * reads the body in the form that the request asked for.
 */
#include "core/api.hpp"
#include "core/api_answer.hpp"
#include "platform/image_quad.hpp"
#include "platform/shape_item.hpp"

namespace oblar {

using namespace apianswer;

namespace {

constexpr double kDefaultTemperature = 0.7;
const HttpHeaders kJsonHeaders{{"Content-Type", "application/json"}};

// With status 0 and an empty body the client's own error text is used, so the message reads "Error
// (0): " followed by that reason.
std::optional<ApiError> statusFailure(const HttpResponse& r) {
  if (r.status == 200) return std::nullopt;
  // A request that got no answer says why in place of a body.
  const std::string body = r.status == 0 && r.body.empty() ? r.error : r.text();
  return apiError("Error (" + std::to_string(r.status) + "): " + body);
}

// Takes choices[0].message of the answer. If that is not a map the result is absent, and the chat
// callback then gets neither error nor message. A role or content that is not text becomes an
// empty string.
std::optional<AiMessage> firstChoice(const Value& answer) {
  Value message = answer.get("choices").at(0).get("message");
  if (!message.isMap()) return std::nullopt;
  return AiMessage{apifield::text(message, "role").value_or(""), apifield::text(message, "content").value_or("")};
}

std::shared_ptr<ImageQuad> imageQuad(ByteData image) {
  auto quad = ImageQuad::create();
  quad->setImage(std::move(image));
  quad->setWidth(50);
  quad->setHeight(50);
  return quad;
}

// Stands the shape on the bottom centre of its box, with a one-unit collision box there.
void fitShape(VoxelShape& shape) {
  AiShapeFit fit = aiShapeFit(shape.collisionBox().value_or(AxisBox{}), shape.size());
  shape.setPivot(fit.pivot);
  shape.setCollisionBox(fit.collisionBox);
}

}  // namespace

void ApiOperations::aiChatCompletions(std::optional<std::vector<AiMessage>> messages, ErrCallback<AiMessage> callback) {
  aiChatCompletions(std::move(messages), kDefaultTemperature, std::move(callback));
}

void ApiOperations::aiChatCompletions(std::optional<std::vector<AiMessage>> messages, double temperature,
                                      ErrCallback<AiMessage> callback) {
  // Only an absent list is refused here; an empty one is still sent.
  if (!messages) {
    return call(callback, apiError("Error: api.aiChatCompletions takes messages as a first parameter."), std::nullopt);
  }
  sendChat(std::move(*messages), temperature, std::move(callback));
}

void ApiOperations::sendChat(std::vector<AiMessage> messages, double temperature, ErrCallback<AiMessage> callback) {
  std::vector<Value> list;
  for (const auto& m : messages) list.push_back(m.toValue());
  Value body = Value::map(
      {{"model", "gpt-3.5-turbo-0613"}, {"messages", Value::list(std::move(list))}, {"temperature", temperature}});
  track(http().post(publicAddress() + "/ai/chatcompletions", kJsonHeaders, body, [callback](const HttpResponse& r) {
    if (auto err = statusFailure(r)) return call(callback, std::move(err), std::nullopt);
    auto d = decode(r);
    if (d.error) return call(callback, apiError(decodeError(d)), std::nullopt);
    // A 200 answer may still carry an "error" map. Its text "type" is reported as the failure, and
    // this has to come before the choices are read, or the caller would see no error.
    if (auto type = apifield::text(d.value.get("error"), "type")) {
      return call(callback, apiError("Error (" + *type + ")"), std::nullopt);
    }
    call(callback, std::nullopt, firstChoice(d.value));
  }));
}

RequestHandle ApiOperations::aiImageGenerations(std::string prompt, ErrCallback<AiImage> callback) {
  return aiImageGenerations(std::move(prompt), AiImageOptions{}, std::move(callback));
}

RequestHandle ApiOperations::aiImageGenerations(std::string prompt, const AiImageOptions& options,
                                                ErrCallback<AiImage> callback) {
  // The output is checked even when a URL is asked for. A refused value reaches the callback
  // before this method returns.
  if (options.output != "Shape" && options.output != "Quad") {
    call(callback, apiError("Error: output can only be \"Shape\" or \"Quad\"."), std::nullopt);
    return {};
  }
  Value body = Value::map({{"prompt", prompt},
                           {"size", options.size},
                           {"output", options.output},
                           {"pixelart", options.pixelart},
                           {"asURL", options.asURL}});
  // The handler keeps copies of these two choices, since options is a reference that may be gone
  // when the answer arrives.
  const bool asURL = options.asURL;
  const bool shape = options.output == "Shape";
  return track(http().post(publicAddress() + "/ai/imagegenerations", kJsonHeaders, body,
                           [callback, asURL, shape](const HttpResponse& r) {
    if (auto err = statusFailure(r)) return call(callback, std::move(err), std::nullopt);
    // A URL answer is JSON, while the other answers are the raw bytes of an image or a voxel file.
    // asURL therefore has to be tested before the output kind.
    if (asURL) {
      auto d = decode(r);
      if (d.error) return call(callback, apiError(decodeError(d)), std::nullopt);
      auto url = apifield::text(d.value, "url");
      if (!url) return call(callback, std::nullopt, std::nullopt);
      return call(callback, std::nullopt, AiImage{*url});
    }
    if (!shape) return call(callback, std::nullopt, AiImage{imageQuad(r.body)});
    ShapeFileResult read = shapeFromVoxelFile(r.body, false);
    if (!read.shape) return call(callback, apiError(read.error), std::nullopt);
    fitShape(*read.shape);
    call(callback, std::nullopt, AiImage{read.shape});
  }));
}

// For a box from (0,0,0) to (10,6,4) and a shape size of (10,6,4), c is (5,0,2). The pivot is then
// (5,0,2) and the collision box runs from (4.5,0,1.5) to (5.5,1,2.5). The pivot's x and z come
// from the shape size, its y from the bottom of the box.
AiShapeFit aiShapeFit(const AxisBox& box, const Vec3& shapeSize) {
  const Vec3 c{box.center().x, box.min.y, box.center().z};
  return {{shapeSize.x / 2, box.min.y, shapeSize.z / 2}, {c - Vec3{0.5, 0, 0.5}, c + Vec3{0.5, 1, 0.5}}};
}

}  // namespace oblar
