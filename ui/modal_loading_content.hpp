// The ready-made loading content: a modal content titled "Loading" whose node shows "...",
// for a caller to show in a window of its own.
#pragma once

#include <string_view>

#include "ui/modal.hpp"

namespace oblar {

class ModalLoadingContentModule {
 public:
  static constexpr std::string_view kName = "modal_loading_content";
  // The node's size at creation, and the most the content asks for.
  static constexpr Vec2 kStartSize{300, 300};
  static constexpr Vec2 kMaxSize{300, 100};

  explicit ModalLoadingContentModule(World& world);

  // Title "Loading", icon "🔎", no close button; the node is on the shared UI instance.
  ModalContentPtr create();

 private:
  World& world_;
};

}  // namespace oblar
