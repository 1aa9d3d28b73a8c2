/*
 * Seeds a world's random engine with the wall clock's milliseconds.
 */
#include "platform/random.hpp"

#include "platform/world.hpp"

namespace oblar {

RandomSource::RandomSource(World& world)
    : engine_(static_cast<std::uint64_t>(world.platform().wallClock().nowMs())) {}

}  // namespace oblar
