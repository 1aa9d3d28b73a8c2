/*
 * Exercises the event bus: registering with Listen, dispatching with Send, and what listeners may
 * do to the bus while it is calling them. Bus bundles a world, its LocalEvent and a log of tags;
 * BusTest inherits it, and the table tests make a separate one per case. Listeners made by add
 * append their tag to calls, so comparing calls checks both who heard an event and in what order.
 * Send answers true when a listener captured the event by returning true. System listeners, marked
 * by the fixture's own access object, are walked before regular ones.
 */
#include "core/localevent.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <type_traits>
#include <string>
#include <vector>

#include "tests/support/world_fixture.hpp"

namespace oblar {
namespace {

using Name = LocalEvent::Name;

struct Bus {
  testing::WorldFixture f;
  // Must be declared after f, since members are initialized in order and this one is taken from
  // f's world.
  LocalEvent& bus = f.world.require<LocalEvent>();
  std::vector<std::string> calls;

  // A listener that logs its tag and answers `result`.
  LocalEventListenerPtr add(const EventName& name, std::string tag, Value result = {}, ListenConfig cfg = {}) {
    // The tag and result are copied into the listener, but the log is reached through this, so a
    // Bus must stay at its address while its listeners can be called.
    return bus.Listen(name, [this, tag, result](const Args&) {
      calls.push_back(tag);
      return result;
    }, cfg);
  }
  // Passing this world's own access object is what makes a system listener; the access of another
  // world gives a regular one.
  ListenConfig system(bool top = false) { return {top, &f.access()}; }
};

struct BusTest : ::testing::Test, Bus {};

TEST_F(BusTest, NamesAndTypeForms) {
  EXPECT_EQ(Name::lookup("Tick"), 1);
  EXPECT_EQ(Name::lookup("LocalAvatarUpdate"), 43);
  EXPECT_EQ(Name::lookup("SensitivityUpdated"), 39);
  EXPECT_EQ(Name::lookup("NoSuchEvent"), std::nullopt);
  EXPECT_EQ(Name::text(17), "OpenChat");
  // Number 44 has no name: text answers with an empty string, where lookup of an unknown name
  // answers nullopt.
  EXPECT_EQ(Name::text(44), "");
  static_assert(std::is_same_v<LocalEvent::name, LocalEvent::Name>);
  EXPECT_EQ(LocalEvent::name::PointerDown, 10);
  EXPECT_EQ(LocalEvent::toString(), "[LocalEvent]");
  EXPECT_EQ(Name::toString(), "[LocalEventName]");
  EXPECT_EQ(add("x", "a")->toString(), "[LocalEventListener]");
  EXPECT_EQ(add("x", "b", {}, system())->toString(), "[LocalEventSystemListener]");
}

TEST_F(BusTest, OrderingAndCapture) {
  struct Case {
    const char* what;
    std::function<void(Bus&)> setup;
    std::vector<std::string> calls;
    bool captured;
  };
  // Each setup registers listeners for "e", and then a single Send is made. The expected values
  // are the tags called and whether Send reported a capture.
  const std::vector<Case> cases = {
      {"no listener ever", [](Bus&) {}, {}, false},
      {"system before regular, registration order",
       [](Bus& t) {
         t.add("e", "r1");
         t.add("e", "s1", {}, t.system());
         t.add("e", "r2");
         t.add("e", "s2", {}, t.system());
       },
       {"s1", "s2", "r1", "r2"},
       false},
      {"top priority: last registered first",
       [](Bus& t) {
         t.add("e", "C");
         t.add("e", "A", {}, {true, nullptr});
         // B is registered after A but goes in front of it, so two top listeners are heard in
         // reverse order of registration.
         t.add("e", "B", {}, {true, nullptr});
       },
       {"B", "A", "C"},
       false},
      {"system capture hides regular listeners",
       [](Bus& t) {
         t.add("e", "s", true, t.system());
         t.add("e", "r");
       },
       {"s"},
       true},
      {"truthy but not true does not capture",
       [](Bus& t) {
         // Only the boolean true captures. The number 1, a string and a map all let the walk go on
         // to "last".
         t.add("e", "one", 1);
         t.add("e", "text", "yes");
         t.add("e", "table", Value::map());
         t.add("e", "last");
       },
       {"one", "text", "table", "last"},
       false},
      {"capture stops the walk",
       [](Bus& t) {
         t.add("e", "a");
         t.add("e", "b", true);
         t.add("e", "c");
       },
       {"a", "b"},
       true},
      {"another object as system makes a regular listener",
       [](Bus& t) {
         // This fixture ends with the setup, before the Send; "fake" remains as a regular
         // listener, placed after r1 by order of registration.
         testing::WorldFixture other;
         t.add("e", "r1");
         t.add("e", "fake", {}, {false, &other.access()});
         t.add("e", "s", {}, t.system());
       },
       {"s", "r1", "fake"},
       false},
  };
  for (const auto& c : cases) {
    // A new Bus per case keeps the listeners of one case from hearing the "e" of the next.
    Bus t;
    c.setup(t);
    EXPECT_EQ(t.bus.Send("e"), c.captured) << c.what;
    EXPECT_EQ(t.calls, c.calls) << c.what;
  }
}

TEST_F(BusTest, ArgumentsAndPrivilegeArgumentTakenOut) {
  std::vector<Args> seen;
  bus.Listen("custom", [&](const Args& a) { seen.push_back(a); });
  bus.Listen(Name::LocalAvatarUpdate, [&](const Args& a) { seen.push_back(a); });
  bus.Send("custom", f.access(), {1, "two"});
  auto update = Value::map({{"outfit", true}});
  bus.Send(Name::LocalAvatarUpdate, f.access(), {update});
  ASSERT_EQ(seen.size(), 2u);
  // The access object given to Send is not passed on: listeners receive just the two values from
  // the list.
  EXPECT_EQ(seen[0], (Args{1, "two"}));
  ASSERT_EQ(seen[1].size(), 1u);
  EXPECT_EQ(seen[1][0], update);
}

TEST_F(BusTest, ReservedToSystem) {
  // Before anybody listens, the send reaches no list and answers false.
  EXPECT_FALSE(bus.Send(Name::LocalAvatarUpdate, {Value::map()}));
  add(Name::KeyboardInput, "k");
  add(Name::LocalAvatarUpdate, "u");
  for (int name : {Name::KeyboardInput, Name::LocalAvatarUpdate}) {
    try {
      // The refusal comes as an exception to the sender, before a listener is called; calls is
      // still empty further down.
      bus.Send(name, {1});
      ADD_FAILURE() << "send without privilege went through";
    } catch (const ScriptError& e) {
      EXPECT_STREQ(e.what(), "not allowed to send this localevent without access to System");
    }
  }
  // Privilege from another platform is no privilege here.
  testing::WorldFixture other;
  EXPECT_THROW(bus.Send(Name::KeyboardInput, other.access(), {"a"}), ScriptError);
  EXPECT_TRUE(calls.empty());
  // With this world's own access the same event goes through. Only "k" is logged, as no permitted
  // send of LocalAvatarUpdate was made.
  bus.Send(Name::KeyboardInput, f.access(), {"a", 91, 0, true});
  EXPECT_EQ(calls, std::vector<std::string>{"k"});
  // An integer custom name equal to a reserved number is that reserved event.
  EXPECT_THROW(bus.Send(3.0), ScriptError);
}

TEST_F(BusTest, ReentrancyAndSnapshots) {
  LocalEventListenerPtr self;
  // self is captured by reference because Listen returns the listener only after the lambda has
  // been built.
  self = bus.Listen("e", [&](const Args&) {
    calls.push_back("self");
    self->Remove();
  });
  add("e", "after");
  bus.Listen("e", [&](const Args&) {
    calls.push_back("adder");
    // In the first Send, calls holds 3 tags here, so a top listener is added. It goes to the front
    // of the list but is not heard until the next Send.
    if (calls.size() < 4) add("e", "late-top", {}, {true, nullptr});
  });
  bus.Send("e");
  // A listener that removes itself doesn't make the walk skip its neighbour: "after" is still
  // called.
  EXPECT_EQ(calls, (std::vector<std::string>{"self", "after", "adder"}));
  calls.clear();
  bus.Send("e");
  // In this Send the adder registers a second "late-top", again too late to be heard, so the tag
  // appears once.
  EXPECT_EQ(calls, (std::vector<std::string>{"late-top", "after", "adder"}));
}

TEST_F(BusTest, RemovingALaterListenerDuringDispatchSkipsIt) {
  LocalEventListenerPtr victim;
  bus.Listen("e", [&](const Args&) {
    calls.push_back("remover");
    // An addition waits for the next Send, but a removal counts at once: the victim was still
    // ahead in this walk and is not called.
    victim->remove();
  });
  victim = add("e", "victim");
  EXPECT_FALSE(bus.Send("e"));
  EXPECT_EQ(calls, std::vector<std::string>{"remover"});
  victim->Remove();  // no longer in its list: nothing happens
}

TEST_F(BusTest, NestedSendHasItsOwnDispatch) {
  bus.Listen("outer", [&](const Args& a) {
    calls.push_back("outer " + a[0].debugString());
    // The inner Send runs to its end while the outer callback is still active. The outer result is
    // unaffected by it: the true returned below still captures.
    bus.Send("inner", {2});
    return true;
  });
  bus.Listen("inner", [&](const Args& a) { calls.push_back("inner " + a[0].debugString()); });
  EXPECT_TRUE(bus.Send("outer", {1}));
  EXPECT_EQ(calls, (std::vector<std::string>{"outer 1", "inner 2"}));
}

TEST_F(BusTest, PauseAndResumeKeepThePlace) {
  add("e", "a");
  auto b = add("e", "b");
  add("e", "c");
  b->Pause();
  bus.Send("e");
  b->resume();
  bus.Send("e");
  // Paused, b is passed over by the first Send; resumed, it is back between a and c rather than at
  // the end.
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "c", "a", "b", "c"}));
  // The callback is an open field: an emptied one is skipped, a new one is used.
  b->callback = nullptr;
  calls.clear();
  bus.Send("e");
  b->callback = [&](const Args&) -> Value {
    calls.push_back("b2");
    return {};
  };
  bus.Send("e");
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "c", "a", "b2", "c"}));
}

TEST_F(BusTest, ACallbackReplacedOrEmptiedDuringItsCallFinishesIt) {
  // The running callback reads its own captures after its field changed (the sanitizer sees a
  // freed one); later calls, a nested send's included, take what the field holds then.
  struct Case {
    const char* what;
    bool empty;   // empties the field, else replaces it
    bool nested;  // sends again from inside, after the change
    std::vector<std::string> calls;
  };
  // In the nested case the inner Send already finds the replacement and logs "new", "after". Then
  // the old callback finishes with "old tagged", the outer walk goes on to "after", and the second
  // Send logs "new", "after". The replacement doesn't send, so the nesting ends there.
  const Case cases[] = {
      {"replaced", false, false, {"old tagged", "after", "new", "after"}},
      {"emptied", true, false, {"old tagged", "after", "after"}},
      {"replaced, then a nested send", false, true, {"new", "after", "old tagged", "after", "new", "after"}},
  };
  for (const auto& c : cases) {
    Bus t;
    LocalEventListenerPtr l;
    const std::string tag = "old tagged with a long text that lives on the heap";
    // tag is captured by copy, so it lives inside the callable whose field is overwritten below.
    // Reading it afterwards works only if the bus keeps the running callable alive.
    l = t.bus.Listen("e", [&t, &l, &c, tag](const Args&) {
      if (c.empty) {
        l->callback = nullptr;
      } else {
        l->callback = [&t](const Args&) -> Value {
          t.calls.push_back("new");
          return {};
        };
      }
      if (c.nested) t.bus.Send("e");
      t.calls.push_back(tag.substr(0, 10));
    });
    t.add("e", "after");
    t.bus.Send("e");
    t.bus.Send("e");
    EXPECT_EQ(t.calls, c.calls) << c.what;
  }
}

TEST_F(BusTest, LimiterDisablesFailingRegularListener) {
  bus.Listen(Name::Tick, [](const Args&) -> Value { throw ScriptError("boom"); });
  add(Name::Tick, "other");
  f.world.step(0.016);
  f.world.step(0.016);
  EXPECT_EQ(calls, (std::vector<std::string>{"other", "other"}));
  // Two steps but one line: the failing listener was disabled after its first error and not called
  // on the second tick, while "other" heard both.
  EXPECT_EQ(f.lines(), std::vector<std::string>{"❌ boom (function disabled)"});
}

TEST_F(BusTest, LimiterReportsFailingSystemListenerAndKeepsIt) {
  int n = 0;
  bus.Listen(Name::Tick, [&](const Args&) -> Value {
    ++n;
    throw ScriptError("sys");
  }, system());
  add(Name::Tick, "regular");
  f.world.step(0.016);
  f.world.step(0.016);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(calls, (std::vector<std::string>{"regular", "regular"}));
  // A failing system listener stays enabled, so it is called and reported on both ticks, and the
  // regular listener after it still runs.
  EXPECT_EQ(f.lines(), (std::vector<std::string>{"❌ sys", "❌ sys"}));
}

TEST_F(BusTest, FailingLimitedListenerNeverCaptures) {
  bus.Listen(Name::PointerDown, [](const Args&) -> Value { throw ScriptError("x"); });
  add(Name::PointerDown, "next", true);
  // The failing listener counts as one that didn't capture, so the walk reaches "next", whose true
  // makes this Send answer true.
  EXPECT_TRUE(bus.Send(Name::PointerDown));
  EXPECT_EQ(calls, std::vector<std::string>{"next"});
}

TEST_F(BusTest, UnlimitedErrorsReachTheSender) {
  // For custom names, and for this built-in event too, an error is not caught and printed: it
  // leaves through Send and ends the walk before "after".
  for (const EventName& name : {EventName("custom"), EventName(Name::SensitivityUpdated)}) {
    Bus t;
    t.bus.Listen(name, [](const Args&) -> Value { throw ScriptError("raised"); });
    t.add(name, "after");
    EXPECT_THROW(t.bus.Send(name), ScriptError);
    EXPECT_TRUE(t.calls.empty());
    EXPECT_TRUE(t.f.lines().empty());
  }
  // A system failure keeps the regular list from hearing it too.
  add("c2", "regular");
  // Registered second but walked first, because it is a system listener; its error therefore
  // leaves Send before "regular" is reached.
  bus.Listen("c2", [](const Args&) -> Value { throw ScriptError("s"); }, system());
  EXPECT_THROW(bus.Send("c2"), ScriptError);
  EXPECT_TRUE(calls.empty());
}

TEST_F(BusTest, EmptyCallbackRefused) {
  LocalEventListener::Callback empty;
  try {
    // An empty callback is refused at registration, so the mistake shows where it was made, and
    // the Send below finds nothing registered.
    bus.Listen("e", empty);
    FAIL();
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "LocalEvent:Listen - callback should be a function");
  }
  EXPECT_FALSE(bus.Send("e"));
}

TEST_F(BusTest, NaNNameHoldsNoListeners) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  add(Name::Tick, "tick");
  add("text", "text");
  // NaN is not equal to itself, so it can't serve as a key that is found again. Sending it reaches
  // nobody, and listening to it raises an error instead of storing a listener that no Send could
  // reach.
  EXPECT_FALSE(bus.Send(nan));
  EXPECT_TRUE(calls.empty());
  EXPECT_THROW(add(nan, "nan"), ScriptError);
  EXPECT_FALSE(bus.Send(nan));
  bus.Send(Name::Tick);
  EXPECT_EQ(calls, std::vector<std::string>{"tick"});
}

TEST_F(BusTest, WorldAnnouncesThroughTheBus) {
  std::vector<double> dts;
  bus.Listen(Name::Tick, [&](const Args& a) { dts.push_back(*a[0].asNumber()); });
  // Nobody listens to this event, so announce reports no capture.
  EXPECT_FALSE(f.world.announce(Name::ScreenDidResize, {100, 200}));
  f.world.step(0.5);
  // The step length arrives unchanged as the first argument of Tick.
  EXPECT_EQ(dts, std::vector<double>{0.5});
}

}  // namespace
}  // namespace oblar
