// Records from a 1 MB web answer (a list of worlds): read straight from the JSON library's
// parse events, beside the library's parse alone (building its document) and beside the
// decoding through the dynamic value. Every record of the two decodings must be the same.
#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "core/api_answer.hpp"
#include "core/api_records.hpp"
#include "platform/json.hpp"

namespace {

using namespace oblar;

// Builds one JSON text on first use and keeps it for the whole run, so the three benchmarks read
// identical bytes. Each fetches it before its timing loop, which leaves the building out of the
// measured time.
const std::string& answer() {
  static const std::string text = [] {
    nlohmann::json list = nlohmann::json::array();
    // Measuring the size serialises the whole list, so it is done once per 100 records, and the
    // text ends somewhat over 1 MiB. Both loops advance i: the first batch takes 0 to 99, the next
    // starts at 101, and ids stay unique.
    for (int i = 0; list.dump().size() < (1u << 20); ++i) {
      for (int k = 0; k < 100; ++k, ++i) {
        list.push_back({{"id", "world-" + std::to_string(i)},
                        {"title", "A world called " + std::to_string(i)},
                        {"description", "Somewhere to build, explore and meet friends, number " + std::to_string(i)},
                        {"created", "2023-01-31T13:03:01.681Z"},
                        {"updated", "2023-02-01T09:00:00Z"},
                        {"likes", i % 97},
                        {"views", i * 13},
                        {"liked", i % 2 == 0},
                        {"author-name", "builder" + std::to_string(i % 50)},
                        {"author-id", "user-" + std::to_string(i % 50)}});
      }
    }
    return nlohmann::json{{"results", list}}.dump();
  }();
  return text;
}

void BM_RecordsFromJson(benchmark::State& state) {
  const std::string& text = answer();
  // Decodes once each way before timing, so a mismatch or a failed decoding reports an error
  // instead of a time.
  auto direct = recordListFromJson<WorldRecord>(text, "results");
  auto viaValue = apianswer::records<WorldRecord>(JsonCodec::decode(text).value.get("results"));
  if (direct.error || !direct.records || !viaValue || *direct.records != *viaValue) {
    return state.SkipWithError("the two decodings differ");
  }
  // The result is a temporary, so freeing its records counts in each iteration too.
  for (auto _ : state) benchmark::DoNotOptimize(recordListFromJson<WorldRecord>(text, "results"));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
void BM_RecordsJsonLibraryAlone(benchmark::State& state) {
  const std::string& text = answer();
  // Makes no records, so this is the cost of the document only.
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
void BM_RecordsThroughValues(benchmark::State& state) {
  const std::string& text = answer();
  for (auto _ : state) {
    // Both stages are timed: text to value, then value to records. The comparison with the direct
    // decoding runs only in BM_RecordsFromJson, so filtering to this benchmark skips it.
    benchmark::DoNotOptimize(apianswer::records<WorldRecord>(JsonCodec::decode(text).value.get("results")));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_RecordsFromJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordsJsonLibraryAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordsThroughValues)->Unit(benchmark::kMillisecond);

}  // namespace
