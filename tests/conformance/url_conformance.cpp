// Checks the URL parser against the URL Standard's shared test data
// (urltestdata.json, toascii.json), read from the folder given as argv[1].
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>
#include <unicode/uchar.h>

#include "platform/url/url.hpp"

namespace {

using nlohmann::json;
namespace url = varnel::url;

// Exit status for an absent data folder, kept apart from a failed run (1) and wrong usage (2).
constexpr int SKIP = 77;

// The known failures are a subset of the failed ones, so passed plus failed is the number of cases
// run.
struct Tally {
  int passed = 0;
  int failed = 0;
  int known = 0; // failures explained by the installed ICU's data
};

// Gives nullopt both for a file that does not open and for malformed JSON; only the second prints
// its cause here.
std::optional<json> load(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream) return std::nullopt;
  try {
    return json::parse(stream);
  } catch (const json::exception& error) {
    std::cerr << file.string() << ": " << error.what() << '\n';
    return std::nullopt;
  }
}

// With the replace handler, ill-formed UTF-8 in a value is printed as U+FFFD. The default handler
// would throw and end the run in the middle of reporting a failure.
std::string as_json(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// Compares every getter named in `expected`; returns the first mismatch.
std::optional<std::string> compare_getters(const url::Url& got, const json& expected) {
  const std::pair<const char*, std::string> getters[] = {
      {"href", got.href()},         {"protocol", got.protocol()}, {"username", got.username},
      {"password", got.password},   {"host", got.host_port()},    {"hostname", got.hostname()},
      {"port", got.port_text()},    {"pathname", got.pathname()}, {"search", got.search()},
      {"hash", got.hash()},         {"origin", got.origin()},
  };
  for (const auto& [name, value] : getters) {
    // A case need not list every getter; one that it leaves out is not checked.
    if (!expected.contains(name)) continue;
    const auto& want = expected.at(name).get_ref<const std::string&>();
    if (value != want) {
      return std::string(name) + " is " + as_json(value) + ", expected " + as_json(want);
    }
  }
  return std::nullopt;
}

Tally run_urltestdata(const json& cases) {
  Tally tally;
  for (const auto& test : cases) {
    // The test data mixes plain strings, used as remarks, with the case objects.
    if (!test.is_object()) continue;
    const auto& input = test.at("input").get_ref<const std::string&>();
    const bool has_base = !test.at("base").is_null();
    const auto result = has_base ? url::parse(input, test.at("base").get<std::string>())
                                 : url::parse(input);
    std::optional<std::string> problem;
    // A case without a "failure" member expects a successful parse.
    if (test.value("failure", false)) {
      if (result) problem = "parsed as " + as_json(result->href()) + ", expected failure";
    } else if (!result) {
      problem = "failed, expected " + as_json(test.at("href"));
    } else {
      // The branches above have ruled out an empty result, so the dereference holds.
      problem = compare_getters(*result, test);
    }
    if (problem) {
      ++tally.failed;
      std::cout << "FAIL urltestdata " << as_json(input);
      if (has_base) std::cout << " against " << as_json(test.at("base"));
      std::cout << ": " << *problem << '\n';
    } else {
      ++tally.passed;
    }
  }
  return tally;
}

// The host as the URL constructor and the host and hostname setters see it.
std::optional<std::string> check_toascii(const std::string& input, const json& output) {
  // The fixed "/x" behind the input shows whether the host ended where it should: input that
  // spills into the path changes the pathname.
  const auto parsed = url::parse("https://" + input + "/x");
  if (output.is_null()) {
    if (parsed) return "URL parsed with host " + as_json(parsed->host_port()) + ", expected failure";
  } else {
    const auto& want = output.get_ref<const std::string&>();
    if (!parsed) return "URL failed, expected host " + as_json(want);
    if (parsed->host_port() != want || parsed->hostname() != want) {
      return "URL host is " + as_json(parsed->host_port()) + ", expected " + as_json(want);
    }
    // The href is compared too, because a matching host and path would not reveal a username or
    // query that the input brought in.
    if (parsed->pathname() != "/x" || parsed->href() != "https://" + want + "/x") {
      return "URL href is " + as_json(parsed->href());
    }
  }
  // A null output means the setter must refuse the input, which leaves the base's host "x" in
  // place.
  const std::string want = output.is_null() ? "x" : output.get<std::string>();
  for (const auto state : {url::State::host, url::State::hostname}) {
    const auto base = url::parse("https://x/x");
    // Each setter starts from a fresh base, so the hostname round cannot pass on what the host
    // round left.
    url::Url target = *base;
    url::Url copy = target;
    // The override works on a copy that is adopted only on success, so nothing a failed run wrote
    // can reach the target.
    if (url::parse_with_state_override(input, copy, state)) target = copy;
    const std::string got = state == url::State::host ? target.host_port() : target.hostname();
    if (got != want) {
      return std::string(state == url::State::host ? "host" : "hostname") + " setter gave " +
             as_json(got) + ", expected " + as_json(want);
    }
  }
  return std::nullopt;
}

// Inputs whose expected result comes from the IDNA mapping table of Unicode
// 15.1 or later; ICU builds with older Unicode data map or refuse them
// differently (U+1E9E to "ss"; the others disallowed).
constexpr std::string_view NEWER_IDNA_TABLE_INPUTS[] = {
    "\u1E9E.com", "\u1E9E.foo.com", "look\u180Eout.net", "look\u206Bout.net",
    "\u04C0.com", "\U0002F868.com", "\u2183.com",
};

// Compares major, then minor: 15.0 counts as older, 15.1 and 16.0 do not.
bool icu_predates_unicode_15_1() {
  UVersionInfo version;
  u_getUnicodeVersion(version);
  return version[0] < 15 || (version[0] == 15 && version[1] < 1);
}

// A failure the installed ICU's Unicode data explains; still counted as failed.
bool known_icu_difference(const std::string& input) {
  // With newer Unicode data the listed inputs get no allowance, and a mismatch on them fails the
  // run.
  if (!icu_predates_unicode_15_1()) return false;
  return std::ranges::find(NEWER_IDNA_TABLE_INPUTS, input) != std::end(NEWER_IDNA_TABLE_INPUTS);
}

Tally run_toascii(const json& cases) {
  Tally tally;
  for (const auto& test : cases) {
    if (!test.is_object()) continue;
    const auto& input = test.at("input").get_ref<const std::string&>();
    if (const auto problem = check_toascii(input, test.at("output"))) {
      ++tally.failed;
      // Asked only after a mismatch, so a listed input that gives the expected result simply
      // counts as passed.
      const bool known = known_icu_difference(input);
      if (known) ++tally.known;
      // U_ICU_VERSION is a string literal from the ICU headers, joined to its neighbours at
      // compile time, whereas the Unicode version is asked of the library at run time.
      std::cout << (known ? "FAIL (ICU " U_ICU_VERSION " predates the Unicode 15.1 IDNA table) toascii "
                          : "FAIL toascii ")
                << as_json(input) << ": " << *problem << '\n';
    } else {
      ++tally.passed;
    }
  }
  return tally;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: url_conformance <conformance data folder>\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  // Tested before loading, so that an absent folder skips the run, while a folder lacking either
  // file fails it with 1.
  if (!std::filesystem::is_directory(folder)) {
    std::cout << "conformance data folder " << folder.string() << " is absent; skipping\n";
    return SKIP;
  }
  const auto urltestdata = load(folder / "urltestdata.json");
  const auto toascii = load(folder / "toascii.json");
  if (!urltestdata || !toascii) {
    std::cerr << "cannot read urltestdata.json and toascii.json in " << folder.string() << '\n';
    return 1;
  }
  // Both suites run to the end before the status is decided, so one run lists the failures of
  // both.
  const Tally urls = run_urltestdata(*urltestdata);
  const Tally hosts = run_toascii(*toascii);
  std::cout << "urltestdata: " << urls.passed << " passed, " << urls.failed << " failed\n";
  std::cout << "toascii: " << hosts.passed << " passed, " << hosts.failed << " failed";
  if (hosts.known) std::cout << " (" << hosts.known << " from ICU " U_ICU_VERSION "'s older IDNA data)";
  std::cout << '\n';
  // Failures explained by ICU's data do not fail the run: 3 failed with 3 known gives 0, 4 failed
  // with 3 known gives 1. The urltestdata cases have no such allowance.
  return urls.failed == 0 && hosts.failed == hosts.known ? 0 : 1;
}
