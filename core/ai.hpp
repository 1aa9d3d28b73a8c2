// AI requests for world scripts: conversations with a language model, kept on the client, and
// generated images.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/api.hpp"

namespace oblar {

class World;

// A conversation. Each Say sends the whole history; the service keeps none.
class AiChat : public std::enable_shared_from_this<AiChat> {
 public:
  explicit AiChat(World& world, const std::optional<std::string>& context);

  // A "system" message first when there is a context; then each prompt and, once it came, its
  // reply. Double quotes of prompts and replies are stored with a backslash before them.
  std::vector<AiMessage> messages;

  // (absent, reply text) or (err). The reply joins the history after the callback ran.
  void Say(std::optional<std::string_view> prompt, ErrCallback<std::string> callback);

 private:
  World& world_;
};

class Ai {
 public:
  static constexpr std::string_view kName = "ai";
  explicit Ai(World& world) : world_(world) {}

  std::shared_ptr<AiChat> CreateChat(const std::optional<std::string>& context = std::nullopt);
  void CreateImage(std::string prompt, const AiImageOptions& options, ErrCallback<AiImage> callback);
  void CreateImage(std::string prompt, ErrCallback<AiImage> callback);

 private:
  World& world_;
};

// Puts a backslash before every double quote.
std::string escapeQuotes(std::string_view text);

}  // namespace oblar
