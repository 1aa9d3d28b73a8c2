// The avatar templates in a platform's bundle and a fake web client, so that the heads a world
// asks for show as web requests.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "bundle/bundle.hpp"
#include "platform/item_store.hpp"
#include "tests/support/fake_http.hpp"

namespace oblar::testing {

struct HeadRequests {
  static constexpr std::string_view kOrigin = "https://api.test";
  FakeHttpClient* http;

  explicit HeadRequests(Platform& platform) {
    bundle::addAvatarItems(platform.appBundle());
    auto client = std::make_unique<FakeHttpClient>();
    http = client.get();
    client->setApiOrigin(std::string(kOrigin));
    platform.setHttpClient(std::move(client));
  }

  // How many times the head of a user (by username, or by an ID of 36 characters) was asked.
  int askedFor(std::string_view usernameOrId) const {
    const std::string byName = std::string(kOrigin) + "/users?username=" + std::string(usernameOrId);
    const std::string byId = std::string(kOrigin) + "/users/" + std::string(usernameOrId) + "/avatar";
    int n = 0;
    for (const auto& r : http->sent()) n += r.url == byName || r.url == byId;
    return n;
  }
};

}  // namespace oblar::testing
