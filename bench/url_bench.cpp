// Parse time per URL: the addresses this shell handles, and every input of
// the URL Standard's urltestdata.json. The data folder comes from argv[1],
// else $VARNEL_CONFORMANCE_DIR, else the build's configured folder.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "platform/url/url.hpp"

namespace {

namespace url = varnel::url;

// BM_ParseMainUrl takes the first entry by index, so the order matters. Each entry must also
// parse, because BM_ParseAndSerializeShellUrls uses the result directly.
const std::vector<std::string> SHELL_URLS = {
    "https://orvane.app/desktop?is_desktop_app=true&lang=ar",
    "https://orvane.app/room/abc123?is_desktop_app=true&lang=ar",
    "https://orvane.app/room/7f3c9a2e-41b8-4d0e-9c55-2b1f0e6d8a90?is_desktop_app=true&lang=ar",
    "https://orvane.app/room/a%20b#thread-42&is_desktop_app=true&lang=ar",
    "http://localhost:1420/room/dev?is_desktop_app=true&lang=ar",
    "https://www.example.com/search?q=desktop+shell+url+parsing&hl=ar&source=hp&ei=X1Y2Z3abcDEF"
    "&iflsig=AO6bgOgAAAAAZ&ved=0ahUKEwj4&uact=5&oq=desktop+shell&gs_lp=Egdnd3Mtd2l6&sclient=gws",
    "https://docs.example.org/guide/getting-started/index.html?utm_source=chat&utm_medium=link"
    "&utm_campaign=spring_launch_2024&utm_content=sidebar_banner&ref=orvane#installation",
    "https://xn--bcher-kva.example/Bücher/Über uns?tab=ausgabe&seite=3",
};

// Without a base, the input is parsed on its own.
struct Case {
  std::string input;
  std::optional<url::Url> base;
};

// Expects arguments from which the benchmark library has already removed its own flags; otherwise
// a flag could be taken for the folder.
std::filesystem::path conformance_folder(int argc, char** argv) {
  if (argc > 1) return argv[1];
  // A variable that is set but empty counts as unset, so the configured folder still applies.
  if (const char* env = std::getenv("VARNEL_CONFORMANCE_DIR"); env != nullptr && *env != '\0') {
    return env;
  }
  return VARNEL_DEFAULT_CONFORMANCE_DIR;
}

// The inputs with their bases parsed up front, so only the input's parse is timed.
std::vector<Case> load_conformance_inputs(const std::filesystem::path& folder) {
  std::vector<Case> cases;
  std::ifstream stream(folder / "urltestdata.json", std::ios::binary);
  // A file that cannot be opened gives an empty list, not a failure, so the benchmarks on the
  // shell's own URLs can still run.
  if (!stream) return cases;
  // With exceptions turned off, malformed text gives a discarded value, which the array test below
  // turns into an empty list.
  const auto data = nlohmann::json::parse(stream, nullptr, false);
  if (!data.is_array()) return cases;
  for (const auto& test : data) {
    // The test data mixes plain strings, used as comments, with its cases; only objects are cases.
    if (!test.is_object()) continue;
    Case c{test.at("input").get<std::string>(), std::nullopt};
    if (!test.at("base").is_null()) {
      c.base = url::parse(test.at("base").get<std::string>());
      // A case whose base does not parse is left out, since its input could not be timed against
      // that base.
      if (!c.base) continue;
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

// Filled once by main before the benchmarks run, and only read by them.
std::vector<Case> CONFORMANCE_CASES;

// Takes the number of URLs parsed in one iteration. With 8 URLs, 1,000 iterations count as 8,000;
// if they took 0.016 seconds, the inverted rate shows 2 microseconds per URL.
void report_per_url(benchmark::State& state, std::size_t urls) {
  const auto count = static_cast<double>(state.iterations()) * static_cast<double>(urls);
  state.SetItemsProcessed(static_cast<std::int64_t>(count));
  // Seconds per URL, shown with an SI prefix (n = nanoseconds).
  state.counters["time_per_url"] =
      benchmark::Counter(count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ParseShellUrls(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& input : SHELL_URLS) benchmark::DoNotOptimize(url::parse(input));
  }
  report_per_url(state, SHELL_URLS.size());
}
BENCHMARK(BM_ParseShellUrls);

// Covers the same URLs as BM_ParseShellUrls, so the difference between the two results is roughly
// the cost of href().
void BM_ParseAndSerializeShellUrls(benchmark::State& state) {
  for (auto _ : state) {
    for (const auto& input : SHELL_URLS) {
      const auto parsed = url::parse(input);
      benchmark::DoNotOptimize(parsed->href());
    }
  }
  report_per_url(state, SHELL_URLS.size());
}
BENCHMARK(BM_ParseAndSerializeShellUrls);

// One URL is parsed per iteration, hence the count of 1.
void BM_ParseMainUrl(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(url::parse(SHELL_URLS[0]));
  report_per_url(state, 1);
}
BENCHMARK(BM_ParseMainUrl);

void BM_ParseConformanceInputs(benchmark::State& state) {
  // Checked before the timed loop: an empty list is reported as an error instead of as a time for
  // no work.
  if (CONFORMANCE_CASES.empty()) {
    state.SkipWithError("urltestdata.json not found");
    return;
  }
  for (auto _ : state) {
    for (const auto& c : CONFORMANCE_CASES) {
      // The base is passed by pointer into the stored case, so no copy of it is timed.
      benchmark::DoNotOptimize(url::parse(c.input, c.base ? &*c.base : nullptr));
    }
  }
  report_per_url(state, CONFORMANCE_CASES.size());
}
BENCHMARK(BM_ParseConformanceInputs);

} // namespace

int main(int argc, char** argv) {
  // Must come before the folder is chosen: it takes the library's flags out of argv, so that
  // argv[1] is then the first argument left.
  benchmark::Initialize(&argc, argv);
  const auto folder = conformance_folder(argc, argv);
  CONFORMANCE_CASES = load_conformance_inputs(folder);
  // Goes to the error stream, which keeps the standard output for the results.
  std::cerr << "conformance inputs from " << folder.string() << ": " << CONFORMANCE_CASES.size()
            << '\n';
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
