// A message arriving at an open chat window of 40 and of 400 rows, beside a plain loop moving
// as many bare objects: the window's cost per row, as a ratio.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/localevent.hpp"
#include "platform/platform.hpp"
#include "platform/players.hpp"
#include "platform/scene_object.hpp"
#include "platform/world.hpp"
#include "shell/chat.hpp"
#include "ui/modal.hpp"

namespace {

using namespace oblar;

// Measures sending one chat line while a modal shows the chat's content, against repositioning
// bare scene objects. Each window owns its platform and world, and its rows are sent before the
// content and modal are created. Three untimed steps then run before the timed sends begin.
struct Window {
  Platform platform;
  World world{platform};
  ChatModule* chat = nullptr;
  std::shared_ptr<ChatContent> content;
  std::shared_ptr<Modal> modal;

  explicit Window(int rows) {
    world.require<Players>().arrive({1, "me", "u1", true});
    chat = &world.require<ChatModule>(platform.systemAccess());
    for (int i = 0; i < rows; ++i) chat->sendText("line");
    content = chat->createModalContent();
    modal = world.require<ModalModule>().create(
        content, [] { return 800.0; }, [] { return 600.0; }, [](Modal&, bool) {});
    for (int i = 0; i < 3; ++i) world.step(0.02);
  }
};

void BM_ChatMessageArrives(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  auto window = std::make_unique<Window>(rows);
  int added = 0;
  for (auto _ : state) {
    // Each window takes 50 timed sends before a fresh one replaces it, so a 40-row run never
    // drifts past 50 extra messages. Building the new window and destroying the old both fall
    // inside the pause.
    if (added == 50) {
      state.PauseTiming();
      window = std::make_unique<Window>(rows);
      added = 0;
      state.ResumeTiming();
    }
    window->chat->sendText("hello");
    ++added;
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_PlainRowsMove(benchmark::State& state) {
  std::vector<std::shared_ptr<SceneObject>> rows;
  for (int i = 0; i < state.range(0); ++i) rows.push_back(SceneObject::create());
  double height = 20;
  for (auto _ : state) {
    double y = 0;
    int hidden = 0;
    // Walks from the newest row up, stacking by height. With 40 rows y ends at 800 and hidden at
    // 15 (520 to 800).
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
      (*it)->setLocalPosition(Vec3(0, y, 0));
      y += height;
      hidden += y > 500;
    }
    benchmark::DoNotOptimize(hidden);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_ChatMessageArrives)->Arg(40)->Arg(400);
BENCHMARK(BM_PlainRowsMove)->Arg(40)->Arg(400);
