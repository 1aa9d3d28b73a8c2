// The content world with a local player "me" wearing a body of the template, the profile
// module, a modal helper, a record of LocalAvatarUpdate and the answers of the profile's
// requests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "content/profile.hpp"
#include "content/profile_edit.hpp"
#include "core/localevent.hpp"
#include "platform/input.hpp"
#include "platform/players.hpp"
#include "play/avatar.hpp"
#include "play/ui_avatar.hpp"
#include "shell/menu.hpp"
#include "tests/content/content_fixture.hpp"
#include "ui/modal.hpp"

namespace oblar::testing {

inline constexpr std::string_view kOtherId = "99999999-0000-4000-8000-000000000009";

struct ProfileFixture : ContentFixture {
  static constexpr std::string_view kUserId = FakeHttpFixture::kUserId;
  PlayerObjectPtr me;
  std::vector<AvatarUpdate> updates;
  LocalEventListenerPtr updateListener;

  explicit ProfileFixture(const std::string& username = "me") {
    auto& players = world.require<Players>();
    players.setAvatarLoader([this](const PlayerObjectPtr& p) {
      auto body = world.require<AvatarModule>().get(std::string(FakeHttpFixture::kUserId));
      p->addChild(body);
      setAvatarBody(*p, body);
    });
    me = players.arrive({1, username, std::string(FakeHttpFixture::kUserId), true});
    updateListener = bus.Listen(LocalEvent::Name::LocalAvatarUpdate, [this](const Args& a) {
      if (!a.empty()) updates.push_back(AvatarUpdate::fromValue(a[0]));
    });
  }

  ProfileModule& profiles() { return world.require<ProfileModule>(access()); }

  // A modal of 800 x 400 at most showing the content, laid out.
  std::shared_ptr<Modal> show(const ModalContentPtr& content, double w = 800, double h = 400) {
    auto modal = world.require<ModalModule>().create(
        content, [w] { return w; }, [h] { return h; }, [](Modal& m, bool) { m.node()->setPos(0, 0); });
    run(0.05);
    return modal;
  }

  static std::string infoPath(std::string_view id) { return "/users/" + std::string(id) + "?f=created"; }
  bool answerInfo(std::string_view id, const std::string& body, int status = 200) {
    return answer(infoPath(id), status, body);
  }
  // Answers the oldest pending request of that method and exact path.
  bool answerExact(HttpMethod method, const std::string& p, int status, const std::string& body) {
    for (std::size_t i = 0; i < http->pendingCount(); ++i) {
      if (http->pending(i).method == method && path(http->pending(i)) == p) {
        http->respond(i, status, body);
        return true;
      }
    }
    return false;
  }
  int requests(const std::string& prefix) const {
    int n = 0;
    for (const auto& r : http->sent()) n += path(r).rfind(prefix, 0) == 0;
    return n;
  }
  // The requests of a method and path, in order.
  std::vector<HttpRequest> sentTo(HttpMethod method, const std::string& p) const {
    std::vector<HttpRequest> out;
    for (const auto& r : http->sent()) {
      if (r.method == method && path(r) == p) out.push_back(r);
    }
    return out;
  }
  bool pointer(int event, double x, double y) {
    const auto& s = world.screen();
    auto e = std::make_shared<PointerInput>(world, Vec2(x / s.width(), y / s.height()), Vec2(), event != 11, 1);
    return bus.Send(event, {Value(e)});
  }
  void tapAt(double x, double y) {
    pointer(LocalEvent::Name::PointerDown, x, y);
    pointer(LocalEvent::Name::PointerUp, x, y);
  }
  // A typed character, sent with the privileged interface as the platform does.
  bool type(const std::string& character) {
    return bus.Send(LocalEvent::Name::KeyboardInput, access(), {Value(character), Value(0), Value(0), Value(true)});
  }
  bool dragBy(double dx, double dy) {
    auto e = std::make_shared<PointerInput>(world, Vec2(0.5, 0.5), Vec2(dx, dy), true, 1);
    return bus.Send(LocalEvent::Name::PointerDrag, {Value(e)});
  }
};

}  // namespace oblar::testing
