// How controls call a world hook: read at the moment of the call, skipped when absent, and
// run guarded so that a failing hook is reported and routing goes on.
#pragma once

#include <functional>

#include "platform/world.hpp"
#include "play/controls.hpp"

namespace oblar {

namespace controls_detail {
template <class Sig>
const std::function<Sig>& function(const std::function<Sig>& slot) {
  return slot;
}
template <class... A>
const std::function<void(A...)>& function(const AnnouncedHook<void(A...)>& slot) {
  return slot.get();
}
}  // namespace controls_detail

template <class Slot, class... A>
void Controls::call(const Slot& slot, const A&... args) {
  auto fn = controls_detail::function(slot);
  if (!fn) return;
  world_.runGuarded([&] { fn(args...); });
}

}  // namespace oblar
