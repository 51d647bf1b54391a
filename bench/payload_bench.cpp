// Decode time per page-event payload: what the site sends for a room or a
// link, and what a hostile page might send instead (refused, but still read).
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "shell/page_event.hpp"

namespace {

// The name labels the entry for the reader; only the text is decoded.
struct Named {
  const char* name;
  std::string text;
};

// Arrays inside one another, opened and closed in balance: nested(3) gives "[[[]]]".
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The room entry must stay first, since BM_DecodeRoomPayload takes it by index.
const std::vector<Named> SITE_PAYLOADS = {
    {"room", R"({"url":"https://orvane.app/room/7f3c9a2e-41b8-4d0e-9c55-2b1f0e6d8a90"})"},
    {"relative room", R"({"url":"/room/general"})"},
    {"external", R"({"url":"https://docs.example.org/guide/index.html?utm_source=chat&ref=orvane#install"})"},
    {"array form", R"(["https://orvane.app/room/abc123"])"},
    {"escaped", R"({"url":"https:\/\/orvane.app\/room\/\u0627\u0644\u0639\u0631\u0628\u064a\u0629"})"},
};

// The nested entry puts 20,000 brackets ahead of its url member, so a decoder has to get past them
// to reach it.
const std::vector<Named> REFUSED_PAYLOADS = {
    {"extra members", R"({"url":"https://orvane.app/room/a","features":{"w":800,"h":600,"tags":["x","y"]}})"},
    {"two urls", R"({"url":"https://orvane.app/a","url":"https://orvane.app/b"})"},
    {"number url", R"({"url":42})"},
    {"deep nesting", R"({"x":)" + nested(10000) + R"(,"url":"/room/a"})"},
};

// One iteration decodes the whole list, so the totals below are scaled by the list's length.
// DoNotOptimize keeps the compiler from dropping results that nothing reads.
void decode_all(benchmark::State& state, const std::vector<Named>& payloads) {
  for (auto _ : state) {
    for (const auto& p : payloads) benchmark::DoNotOptimize(varnel::decode_payload_url(p.text));
  }
  // With 5 payloads, 1,000 iterations count as 5,000. If they took 0.01 seconds, the rate is
  // 500,000 a second, and the inverted counter shows 2 microseconds per payload.
  const auto count = static_cast<double>(state.iterations()) * static_cast<double>(payloads.size());
  state.SetItemsProcessed(static_cast<std::int64_t>(count));
  // Seconds per payload, shown with an SI prefix (n = nanoseconds).
  state.counters["time_per_payload"] =
      benchmark::Counter(count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DecodeSitePayloads(benchmark::State& state) { decode_all(state, SITE_PAYLOADS); }
BENCHMARK(BM_DecodeSitePayloads);

// The braces build a one-entry list before the timed loop starts, so that copy is not measured.
void BM_DecodeRoomPayload(benchmark::State& state) { decode_all(state, {SITE_PAYLOADS[0]}); }
BENCHMARK(BM_DecodeRoomPayload);

// The result is a mean over entries of very different lengths, in which the deeply nested one
// counts as one payload like the others.
void BM_DecodeRefusedPayloads(benchmark::State& state) { decode_all(state, REFUSED_PAYLOADS); }
BENCHMARK(BM_DecodeRefusedPayloads);

} // namespace

BENCHMARK_MAIN();
