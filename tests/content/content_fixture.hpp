// A world for the content screens: the UI kit on a 1000 x 500 screen, a recording web client
// for the API origin, an item source that holds every load until the test answers it, the
// built-in items and a recording device.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bundle/bundle.hpp"
#include "core/api.hpp"
#include "core/localevent.hpp"
#include "platform/item_store.hpp"
#include "platform/screen.hpp"
#include "platform/text_label.hpp"
#include "platform/voxel_file.hpp"
#include "tests/support/fake_device_host.hpp"
#include "tests/support/fake_http.hpp"
#include "tests/support/fake_item_source.hpp"
#include "tests/support/ui_fixture.hpp"
#include "ui/uikit.hpp"
#include "ui/uitheme.hpp"

namespace oblar::testing {

struct ContentFixture : WorldFixture {
  FakeHttpClient* http;
  FakeItemSource& items;
  FakeDeviceHost& device;
  LocalEvent& bus;
  UIKit& kit;
  UIKitInstance& ui;
  Api& api;
  const Theme& theme;

  // Font sizes 16 / 24 / 12 on the fixed metric.
  ContentFixture()
      : http(installHttp(platform)),
        items(installFakeItemSource(platform)),
        device(installFakeDeviceHost(platform)),
        bus(world.require<LocalEvent>()),
        kit(UIFixture::loadKit(world)),
        ui(kit.sharedUI()),
        api(world.require<Api>()),
        theme(*world.require<UITheme>().current) {
    bundle::addBuiltInItems(platform.appBundle());
  }

  static FakeHttpClient* installHttp(Platform& p) {
    auto client = std::make_unique<FakeHttpClient>();
    FakeHttpClient* raw = client.get();
    client->setApiOrigin(std::string(FakeHttpFixture::kOrigin));
    client->setIdentity(HttpIdentity{std::string(FakeHttpFixture::kUserId), std::string(FakeHttpFixture::kToken)});
    p.setHttpClient(std::move(client));
    return raw;
  }

  // The URL of a request without the origin.
  static std::string path(const HttpRequest& r) { return r.url.substr(FakeHttpFixture::kOrigin.size()); }

  // The oldest pending request whose path starts with `prefix`; -1 when none.
  int pendingIndex(const std::string& prefix) {
    for (std::size_t i = 0; i < http->pendingCount(); ++i) {
      if (path(http->pending(i)).rfind(prefix, 0) == 0) return static_cast<int>(i);
    }
    return -1;
  }
  bool answer(const std::string& prefix, int status, const std::string& body) {
    const int i = pendingIndex(prefix);
    if (i < 0) return false;
    http->respond(static_cast<std::size_t>(i), status, body);
    return true;
  }

  // A stored item of `blocks` blocks in a row.
  void storeItem(const std::string& fullName, int blocks = 3) {
    VoxelItemData item;
    VoxelShapeData s;
    s.name = "bar";
    s.palette = {RgbaColor(200, 60, 60)};
    s.resize({0, 0, 0}, {blocks, 1, 1});
    for (int x = 0; x < blocks; ++x) s.setBlock(x, 0, 0, 1);
    item.shapes = {s};
    items.stored.store(*ItemReference::parse(fullName), writeVoxelFile(item));
  }

  void run(double seconds, double dt = 1.0 / 60) {
    for (double t = 0; t < seconds - 1e-9; t += dt) world.step(dt);
  }
  void frame() { world.step(1.0 / 60); }
};

}  // namespace oblar::testing
