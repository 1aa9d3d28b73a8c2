// A world with the web-API clients over the recording fake.
#pragma once

#include <string>

#include "core/api.hpp"
#include "core/system_api.hpp"
#include "tests/support/fake_http.hpp"

namespace oblar::testing {

struct ApiFixture : FakeHttpFixture {
  Api& api() { return world.require<Api>(); }
  SystemApi& systemApi() { return world.require<SystemApi>(access()); }
  std::string url(std::string_view path) const { return std::string(kOrigin) + std::string(path); }
};

// Accepts any callback shape.
inline constexpr auto ignore = [](auto&&...) {};

}  // namespace oblar::testing
