/*
 * Checks the account state that a platform shares with its worlds: signed in or not, and whether a
 * platform screen is open. Changes need the access object of the same platform, and a change of
 * the screen state is announced in every world. The text editor opens and closes that screen
 * through the device bridge, and logging out ends in a quit request.
 */
#include "platform/accounts.hpp"

#include <gtest/gtest.h>

#include "platform/device_bridge.hpp"
#include "platform/world_services.hpp"
#include "tests/support/fake_device_host.hpp"
#include "tests/support/recording_sink.hpp"
#include "tests/support/world_fixture.hpp"

namespace oblar::testing {
namespace {

TEST(AccountsTest, TheTextEditorIsAPlatformScreenAnnouncedToEveryWorld) {
  WorldFixture f;
  World second(f.platform);
  installFakeDeviceHost(f.platform);
  RecordingSink sinkA(f.world), sinkB(second);
  auto& accounts = f.platform.accounts();
  auto& bridge = f.platform.deviceBridge();
  // Starts as true so that a false afterwards proves two things: onDone ran, and the screen was
  // already closed by then.
  bool openWhenDone = true;
  bridge.openTextEditor({.onDone = [&](const std::string&) { openWhenDone = accounts.platformScreenOpen(); }});
  EXPECT_TRUE(accounts.platformScreenOpen());
  EXPECT_EQ(sinkA.named(42).size(), 1u);
  EXPECT_EQ(sinkB.named(42).size(), 1u);
  bridge.finishTextEditor("text");
  EXPECT_FALSE(openWhenDone);
  EXPECT_EQ(sinkA.named(42).size(), 2u);
  bridge.openTextEditor({});
  bridge.cancelTextEditor();
  bridge.cancelTextEditor();
  EXPECT_FALSE(accounts.platformScreenOpen());
  // Opening and cancelling add one each, from 2 to 4; the second cancel finds nothing open and
  // announces nothing.
  EXPECT_EQ(sinkA.named(42).size(), 4u);
  // Setting the value it has is no change.
  accounts.setPlatformScreenOpen(f.access(), false);
  EXPECT_EQ(sinkA.named(42).size(), 4u);
}

TEST(AccountsTest, ChangesNeedThePlatformsAccess) {
  WorldFixture f;
  Platform other;
  auto& accounts = f.platform.accounts();
  // The access object is genuine but belongs to another platform. The call must throw before it
  // changes anything, which the checks below confirm.
  EXPECT_THROW(accounts.setAuthenticated(other.systemAccess(), true), ScriptError);
  EXPECT_THROW(accounts.setPlatformScreenOpen(other.systemAccess(), true), ScriptError);
  EXPECT_THROW(accounts.logoutAndExit(other.systemAccess()), ScriptError);
  EXPECT_FALSE(accounts.isAuthenticated());
  EXPECT_FALSE(accounts.platformScreenOpen());
  EXPECT_TRUE(f.platform.launchService().requests().empty());
}

TEST(AccountsTest, LogoutAndExitForgetsTheIdentityAndQuits) {
  WorldFixture f;
  auto& accounts = f.platform.accounts();
  accounts.setAuthenticated(f.access(), true);
  // The identity is set first so that the later check shows it being removed.
  f.platform.http().setIdentity(HttpIdentity{"u1", "secret"});
  accounts.logoutAndExit(f.access());
  EXPECT_FALSE(accounts.isAuthenticated());
  EXPECT_FALSE(f.platform.http().identity());
  ASSERT_EQ(f.platform.launchService().requests().size(), 1u);
  EXPECT_TRUE(std::holds_alternative<QuitRequest>(f.platform.launchService().requests()[0]));
}

}  // namespace
}  // namespace oblar::testing
