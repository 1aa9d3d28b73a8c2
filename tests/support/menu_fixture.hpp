// A world with the system menu loaded over a fake web client, a recording device and a local
// player; signed in unless asked otherwise.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/accounts.hpp"
#include "platform/players.hpp"
#include "shell/menu.hpp"
#include "tests/support/fake_http.hpp"
#include "tests/support/ui_fixture.hpp"

namespace oblar::testing {

struct MenuFixture : UIFixture {
  FakeHttpClient* http;
  std::string origin = "https://api.test";

  explicit MenuFixture(bool signedIn = true) {
    auto client = std::make_unique<FakeHttpClient>();
    http = client.get();
    client->setApiOrigin(origin);
    client->setIdentity(HttpIdentity{"u-alice", "tok"});
    platform.setHttpClient(std::move(client));
    platform.accounts().setAuthenticated(access(), signedIn);
    world.require<Players>().arrive({1, "alice", "u-alice", true});
  }

  MenuModule& module() { return world.require<MenuModule>(access()); }
  Menu& menu() { return module().menu(); }
  // Past the layout passes and the entrances.
  void settle(double seconds = 0.5) { run(seconds); }

  // Opens and closes the device's text editor, a platform screen.
  void openPlatformScreen() {
    platform.deviceBridge().openTextEditor(TextEditorRequest{});
  }
  void closePlatformScreen() { platform.deviceBridge().cancelTextEditor(); }

  // Texts of the buttons of an alert, left to right.
  static std::vector<std::string> buttonTexts(const std::vector<std::shared_ptr<ButtonNode>>& buttons) {
    std::vector<std::string> out;
    for (const auto& b : buttons) out.push_back(b ? b->Text() : "-");
    return out;
  }
};

}  // namespace oblar::testing
