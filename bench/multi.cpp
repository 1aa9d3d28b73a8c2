// A frame of `multi`: 100 synced objects that move every frame (sent once per trigger window)
// and 100 linked objects that each receive a state every frame and glide, beside a bare loop
// doing the same reads and writes by hand in a world without the module. Both run the whole
// frame (world.step), so the difference is what the module costs over hand-written sync.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/localevent.hpp"
#include "platform/network.hpp"
#include "platform/platform.hpp"
#include "platform/players.hpp"
#include "platform/world.hpp"
#include "play/multi.hpp"

namespace {

using namespace oblar;

constexpr int kObjects = 100;
constexpr double kDt = 0.016;
constexpr int kPeer = 2;

class CountingLink final : public NetworkLink {
 public:
  void send(const Recipients&, const EventFields&) override { ++sent; }
  void close() override {}
  long sent = 0;
};

struct Scene {
  ManualWallClock* clock = new ManualWallClock(1'700'000'000'000);
  Platform platform{std::unique_ptr<WallClock>(clock)};
  World world{platform};
  std::vector<SceneObjectPtr> synced;
  std::vector<SceneObjectPtr> linked;
  long frame = 0;

  Scene() {
    for (int i = 0; i < kObjects; ++i) {
      synced.push_back(SceneObject::create());
      linked.push_back(SceneObject::create());
      world.root()->addChild(synced.back());
      world.root()->addChild(linked.back());
    }
  }
  Vec3 place(int i) const { return Vec3(i, 0, double(frame)); }
  EventFields message(int i) const {
    return {{"mt", true}, {"a", 1}, {"on", "l" + std::to_string(i)}, {"p", place(i)}, {"m", Vec3(0, 0, 1)},
            {"v", Vec3()},  {"ry", 0.01 * double(frame)}};
  }
  void next() {
    ++frame;
    clock->advance(16);
  }
};

void BM_MultiFrame(benchmark::State& state) {
  Scene s;
  auto& network = s.world.require<Network>();
  auto link = std::make_shared<CountingLink>();
  network.attach(link);
  auto& multi = s.world.require<Multi>();
  s.world.require<Players>().arrive({kPeer, "peer", "u", false});
  for (int i = 0; i < kObjects; ++i) {
    multi.sync(s.synced[i], "s" + std::to_string(i));
    multi.link(s.linked[i], "l" + std::to_string(i));
  }
  for (auto _ : state) {
    s.next();
    for (int i = 0; i < kObjects; ++i) {
      s.synced[i]->setPosition(s.place(i));
      network.receive({NetworkMessage::Kind::Event, {kPeer, "peer", "u", false}, s.message(i)});
    }
    s.world.step(kDt);
  }
  state.counters["sent"] = benchmark::Counter(double(link->sent), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * 2 * kObjects);
}
BENCHMARK(BM_MultiFrame);

// The same by hand: each synced object checked and, once a window, its four fields read into a
// message; each linked object's box written from the message and the object glided.
void BM_BareFrame(benchmark::State& state) {
  Scene s;
  std::vector<SceneObjectPtr> boxes;
  for (int i = 0; i < kObjects; ++i) {
    boxes.push_back(SceneObject::create());
    s.world.root()->addChild(boxes.back());
    boxes.back()->addChild(s.linked[i]);
  }
  std::vector<std::int64_t> sentAt(kObjects, 0);
  long sent = 0;
  for (auto _ : state) {
    s.next();
    const auto t = s.clock->nowMs();
    for (int i = 0; i < kObjects; ++i) {
      s.synced[i]->setPosition(s.place(i));
      if (t - sentAt[i] > Multi::SYNC_DELAY_TRIGGER) {
        sentAt[i] = t;
        EventFields out{{"mt", true}, {"a", 1}, {"on", "s" + std::to_string(i)}};
        for (const char* path : {"Rotation", "Motion", "Position", "Velocity"}) out[path] = *s.synced[i]->getField(path);
        benchmark::DoNotOptimize(Network::copyFields(out));
        ++sent;
      }
      const EventFields in = Network::copyFields(s.message(i));
      auto& box = *boxes[i];
      auto& object = *s.linked[i];
      const Vec3 p = *in.at("p").asVec3();
      const Vec3 delta = object.position() - p;
      box.setPosition(p);
      box.setMotion(*in.at("m").asVec3());
      box.setVelocity(*in.at("v").asVec3());
      EulerRotation r = box.rotation();
      r.y = *in.at("ry").asNumber();
      const Quaternion kept = object.worldQuaternion();
      box.setRotation(r);
      object.setRotation(kept);
      const Quaternion start = object.localQuaternion();
      object.setMotion(*in.at("m").asVec3());
      const double k = 16.0 / Multi::SMOOTH_TIME;
      object.setPosition(box.position() + delta * (1 - k));
      object.setLocalRotation(Quaternion::slerp(start, Quaternion(), k));
    }
    s.world.step(kDt);
  }
  state.counters["sent"] = benchmark::Counter(double(sent), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * 2 * kObjects);
}
BENCHMARK(BM_BareFrame);

}  // namespace

BENCHMARK_MAIN();
