/*
 * Runs a script's conversations and image requests through the world's Api client. Say adds the
 * prompt to the history and sends it; the answer handler then passes the outcome to the callback
 * before it stores the reply. Image requests are handed on as they are.
 */
#include "core/ai.hpp"

#include "core/api_answer.hpp"
#include "platform/world.hpp"

namespace oblar {

using apianswer::call;

std::string escapeQuotes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out;
}

AiChat::AiChat(World& world, const std::optional<std::string>& context) : world_(world) {
  if (context) messages.push_back({"system", *context});
}

void AiChat::Say(std::optional<std::string_view> prompt, ErrCallback<std::string> callback) {
  if (!prompt || prompt->empty()) return call(callback, apiError("Error: prompt is not valid"), std::nullopt);
  messages.push_back({"user", escapeQuotes(*prompt)});
  // The request holds only a weak pointer, so a pending answer does not keep the chat alive. If
  // the chat is gone, the callback still runs and just the history entry is skipped. The chat must
  // be owned by a shared_ptr, as CreateChat arranges, or this pointer is empty.
  std::weak_ptr<AiChat> weak = weak_from_this();
  world_.require<Api>().aiChatCompletions(messages, [weak, callback](std::optional<ApiError> err,
                                                                    std::optional<AiMessage> reply) {
    if (err) return call(callback, std::move(err), std::nullopt);
    if (!reply) return call(callback, std::nullopt, std::nullopt);
    call(callback, std::nullopt, reply->content);
    if (auto self = weak.lock()) self->messages.push_back({reply->role, escapeQuotes(reply->content)});
  });
}

std::shared_ptr<AiChat> Ai::CreateChat(const std::optional<std::string>& context) {
  return std::make_shared<AiChat>(world_, context);
}

void Ai::CreateImage(std::string prompt, const AiImageOptions& options, ErrCallback<AiImage> callback) {
  world_.require<Api>().aiImageGenerations(std::move(prompt), options, std::move(callback));
}

void Ai::CreateImage(std::string prompt, ErrCallback<AiImage> callback) {
  world_.require<Api>().aiImageGenerations(std::move(prompt), std::move(callback));
}

}  // namespace oblar
