// Runs the URL Pattern cases of urlpatterntestdata.json (web-platform-tests)
// against varnel::url's URL pattern, the way the WPT harness reads them.
// Usage: urlpattern_conformance <data folder>

#include "platform/url/url.hpp"
#include "platform/url/url_pattern.hpp"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using varnel::url::ComponentResult;
using varnel::url::UrlPattern;
using varnel::url::UrlPatternInit;
using varnel::url::UrlPatternResult;

// Returned by main when the data file cannot be opened, apart from 0 for all cases passed, 1 for
// failures or a file that is not a JSON array, and 2 for a missing argument.
constexpr int SKIP = 77;
// The two component() overloads pair this list with their own arrays by index, so the order here
// and there must stay the same.
const char* const COMPONENTS[] = {"protocol", "username", "password", "hostname",
                                  "port",     "pathname", "search",   "hash"};

// The file holds lone surrogates, which a USVString turns into U+FFFD.
std::string replace_lone_surrogates(const std::string& text) {
  static const std::regex pair(R"(\\u[dD][89abAB][0-9a-fA-F]{2}\\u[dD][c-fC-F][0-9a-fA-F]{2})");
  // Matches any surrogate escape, high or low, despite the name; the loop below decides which ones
  // really stand alone.
  static const std::regex lone(R"(\\u[dD][89a-fA-F][0-9a-fA-F]{2})");
  std::string out;
  std::size_t last = 0;
  // Everything before last has already been copied to out; each round copies the gap up to the
  // match and then the match or its replacement.
  for (auto it = std::sregex_iterator(text.begin(), text.end(), lone); it != std::sregex_iterator(); ++it) {
    std::size_t at = static_cast<std::size_t>(it->position());
    // The low half of a pair copied whole matches again on the next round, and is passed over
    // here.
    if (at < last) continue;
    // Two escapes of six characters each. Near the end of the text the piece is shorter, so it
    // cannot match as a pair.
    std::string rest = text.substr(at, 12);
    // Escapes follow one another; take a valid pair whole, otherwise replace this one.
    if (std::regex_match(rest, pair)) {
      out += text.substr(last, at + 12 - last);
      last = at + 12;
      continue;
    }
    // An escaped backslash before it makes it plain text.
    std::size_t slashes = 0;
    for (std::size_t k = at; k > 0 && text[k - 1] == '\\'; --k) ++slashes;
    out += text.substr(last, at - last);
    out += slashes % 2 == 0 ? "\\ufffd" : text.substr(at, 6);
    last = at + 6;
  }
  out += text.substr(last);
  return out;
}

// Gives nothing when the value is not an object or a known key holds a non-string, which the
// callers report as a refusal. Unknown keys are ignored, and an absent key leaves its field unset,
// which is not the same as an empty string.
std::optional<UrlPatternInit> to_init(const json& object) {
  if (!object.is_object()) return std::nullopt;
  UrlPatternInit init;
  // Ties each JSON key to the address of its field in init, so the loop can write through the
  // pointer.
  const std::pair<const char*, std::optional<std::string>*> fields[] = {
      {"protocol", &init.protocol}, {"username", &init.username}, {"password", &init.password},
      {"hostname", &init.hostname}, {"port", &init.port},         {"pathname", &init.pathname},
      {"search", &init.search},     {"hash", &init.hash},         {"baseURL", &init.base_url}};
  for (const auto& [key, field] : fields) {
    if (!object.contains(key)) continue;
    if (!object[key].is_string()) return std::nullopt;
    *field = object[key].get<std::string>();
  }
  return init;
}

// The constructor's arguments: (input, baseURL, options) or (input, options).
// A message when the arguments are refused (the constructor throws).
std::variant<UrlPattern, std::string> construct(const json& args) {
  // Without arguments the pattern is compiled from an empty dictionary.
  json input = args.empty() ? json::object() : args[0];
  std::optional<std::string> base;
  varnel::url::UrlPatternOptions options;
  std::size_t next = 1;
  // A string in second place is the base URL and moves next on to 2, so options are then looked
  // for in third place; otherwise they are looked for in second place. Whatever remains after that
  // is one argument too many.
  if (args.size() > next && args[next].is_string()) base = args[next++].get<std::string>();
  if (args.size() > next) {
    if (!args[next].is_object()) return std::string("options are not a dictionary");
    // A value that is not a boolean makes the JSON library throw, which main records as a
    // malformed case.
    options.ignore_case = args[next].value("ignoreCase", false);
    ++next;
  }
  if (args.size() > next) return std::string("too many arguments");
  varnel::url::PatternOrError compiled;
  if (input.is_string()) {
    compiled = varnel::url::compile_pattern(input.get<std::string>(), base, options);
  } else {
    auto init = to_init(input);
    if (!init) return std::string("bad dictionary");
    // A dictionary carries its base under its own baseURL key, so a separate one is refused.
    if (base) return std::string("base URL given with a dictionary");
    compiled = varnel::url::compile_pattern(*init, options);
  }
  if (auto* error = std::get_if<varnel::url::PatternError>(&compiled)) return error->message;
  return std::get<UrlPattern>(std::move(compiled));
}

// The reference points into p, so p must outlive it. The array follows the order of COMPONENTS,
// and a name outside that list would fall through to the hash.
const varnel::url::PatternComponent& component(const UrlPattern& p, std::string_view name) {
  const varnel::url::PatternComponent* all[] = {&p.protocol, &p.username, &p.password, &p.hostname,
                                                &p.port,     &p.pathname, &p.search,   &p.hash};
  for (std::size_t i = 0; i < 8; ++i)
    if (name == COMPONENTS[i]) return *all[i];
  return p.hash;
}

// Same lookup for a match result, with the same need to keep the order of COMPONENTS and to keep r
// alive.
const ComponentResult& component(const UrlPatternResult& r, std::string_view name) {
  const ComponentResult* all[] = {&r.protocol, &r.username, &r.password, &r.hostname,
                                  &r.port,     &r.pathname, &r.search,   &r.hash};
  for (std::size_t i = 0; i < 8; ++i)
    if (name == COMPONENTS[i]) return *all[i];
  return r.hash;
}

bool listed(const json& entry, const char* key, std::string_view name) {
  if (!entry.contains(key)) return false;
  for (const auto& item : entry[key])
    if (item == name) return true;
  return false;
}

// The pattern string the harness expects when the case does not say.
std::string default_pattern_string(const json& entry, std::string_view name) {
  const json& args = entry["pattern"];
  // For each component, those whose presence in the dictionary stops it from inheriting from the
  // base URL. With a hostname and a baseURL given, the protocol still comes from the base, but the
  // pathname becomes "*". Every name in COMPONENTS needs an entry, since at() throws on a missing
  // one.
  static const std::map<std::string_view, std::vector<const char*>> earlier = {
      {"protocol", {}},
      {"hostname", {"protocol"}},
      {"port", {"protocol", "hostname"}},
      {"username", {}},
      {"password", {}},
      {"pathname", {"protocol", "hostname", "port"}},
      {"search", {"protocol", "hostname", "port", "pathname"}},
      {"hash", {"protocol", "hostname", "port", "pathname", "search"}},
  };
  // Stays empty when no base is given or it does not parse; the defaults then end at "*".
  std::optional<varnel::url::Url> base;
  if (!args.empty() && args[0].is_object() && args[0].contains("baseURL"))
    base = varnel::url::parse(args[0]["baseURL"].get<std::string>());
  else if (args.size() > 1 && args[1].is_string())
    base = varnel::url::parse(args[1].get<std::string>());

  // Checked first, so it wins over the dictionary's own value and over the base.
  if (listed(entry, "exactly_empty_components", name)) return "";
  if (!args.empty() && args[0].is_object()) {
    const json& init = args[0];
    std::string key(name);
    // An empty string does not count as given here and goes on to the defaults below.
    if (init.contains(key) && !init[key].get<std::string>().empty()) return init[key];
    for (const char* e : earlier.at(name))
      if (init.contains(e)) return "*";
  }
  // User name and password are not inherited from the base and end at "*".
  if (base && name != "username" && name != "password") {
    if (name == "protocol") return base->scheme;
    if (name == "hostname") return base->hostname();
    if (name == "port") return base->port_text();
    if (name == "pathname") return base->pathname();
    if (name == "search") return base->query.value_or("");
    if (name == "hash") return base->fragment.value_or("");
  }
  return "*";
}

using Exec = std::variant<std::optional<UrlPatternResult>, std::string>;

// A string result means the arguments were refused, an empty optional means no match. run_case
// relies on telling the two apart.
Exec run_exec(const UrlPattern& pattern, const json& inputs) {
  if (inputs.empty()) return varnel::url::exec(pattern, UrlPatternInit{});
  std::optional<std::string> base;
  if (inputs.size() > 1) {
    if (!inputs[1].is_string() || inputs.size() > 2) return std::string("bad arguments");
    base = inputs[1].get<std::string>();
  }
  if (inputs[0].is_string()) return varnel::url::exec(pattern, inputs[0].get<std::string>(), base);
  auto init = to_init(inputs[0]);
  if (!init) return std::string("bad dictionary");
  if (base) return std::string("base URL given with a dictionary");
  return varnel::url::exec(pattern, *init);
}

// Strings are printed quoted, so a group holding the text "undefined" differs from an unset one.
std::string show(const std::optional<std::string>& value) {
  return value ? json(*value).dump() : "undefined";
}

// Empty when the case passes, else what went wrong.
std::string run_case(const json& entry) {
  auto constructed = construct(entry["pattern"]);
  const bool error_expected = entry.contains("expected_obj") && entry["expected_obj"] == "error";
  if (auto* message = std::get_if<std::string>(&constructed))
    return error_expected ? "" : "constructor failed: " + *message;
  if (error_expected) return "constructor succeeded, expected an error";
  const UrlPattern& pattern = std::get<UrlPattern>(constructed);

  for (const char* name : COMPONENTS) {
    std::string expected;
    // The case may spell out only some components; the others are worked out from its arguments.
    if (entry.contains("expected_obj") && entry["expected_obj"].contains(name))
      expected = entry["expected_obj"][name];
    else
      expected = default_pattern_string(entry, name);
    const std::string& actual = component(pattern, name).pattern_string;
    if (actual != expected)
      return std::string(name) + " pattern " + json(actual).dump() + ", expected " + json(expected).dump();
  }

  // Such a case tests the constructor alone.
  if (!entry.contains("expected_match")) return "";
  const json& expected_match = entry["expected_match"];
  // Missing and null inputs both become an empty list, which run_exec matches as an empty
  // dictionary.
  const json inputs = entry.contains("inputs") && !entry["inputs"].is_null() ? entry["inputs"] : json::array();
  Exec result = run_exec(pattern, inputs);
  // Must come before the next check, which would report an expected refusal as a failure.
  if (expected_match == "error")
    return std::holds_alternative<std::string>(result) ? "" : "exec succeeded, expected an error";
  if (auto* message = std::get_if<std::string>(&result)) return "exec refused: " + *message;
  const auto& match = std::get<std::optional<UrlPatternResult>>(result);
  if (expected_match.is_null()) return match ? "matched, expected no match" : "";
  if (!match) return "no match, expected a match";

  for (const char* name : COMPONENTS) {
    std::string expected_input;
    std::map<std::string, std::optional<std::string>> expected_groups;
    if (expected_match.contains(name)) {
      expected_input = expected_match[name]["input"];
      // A null group is one that took no part in the match, kept apart from one that matched the
      // empty string.
      for (const auto& [key, value] : expected_match[name]["groups"].items())
        expected_groups[key] = value.is_null() ? std::nullopt : std::optional(value.get<std::string>());
    } else if (!listed(entry, "exactly_empty_components", name)) {
      // A component the case leaves out is expected to have empty input matched by "*", whose
      // wildcard is group "0" holding "". One listed as exactly empty has no wildcard, so no
      // groups are expected.
      expected_groups["0"] = "";
    }
    const ComponentResult& actual = component(*match, name);
    // Copied into a sorted map so that the order in which the groups are stored does not affect
    // the comparison.
    std::map<std::string, std::optional<std::string>> actual_groups(actual.groups.begin(), actual.groups.end());
    if (actual.input != expected_input)
      return std::string(name) + " input " + json(actual.input).dump() + ", expected " + json(expected_input).dump();
    if (actual_groups != expected_groups) {
      std::string text = std::string(name) + " groups {";
      for (const auto& [k, v] : actual_groups) text += k + ":" + show(v) + " ";
      text += "}, expected {";
      for (const auto& [k, v] : expected_groups) text += k + ":" + show(v) + " ";
      return text + "}";
    }
  }
  return "";
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: urlpattern_conformance <data folder>\n";
    return 2;
  }
  const std::string path = std::string(argv[1]) + "/urlpatterntestdata.json";
  std::ifstream file(path);
  if (!file) {
    std::cout << "urlpatterntestdata: skipped, " << path << " not found\n";
    return SKIP;
  }
  std::stringstream text;
  text << file.rdbuf();
  // Surrogates are replaced before parsing because the JSON library rejects a lone one, and a
  // single such escape would lose the whole file. With exceptions off, bad JSON gives a discarded
  // value, which the array check below catches.
  json cases = json::parse(replace_lone_surrogates(text.str()), nullptr, false);
  if (!cases.is_array()) {
    std::cout << "urlpatterntestdata: " << path << " is not a JSON array\n";
    return 1;
  }

  std::size_t passed = 0;
  std::vector<std::string> failures;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const json& entry = cases[i];
    if (!entry.is_object()) continue; // a comment
    std::string failure;
    // A case of unexpected shape counts as one failure, and the remaining cases still run.
    try {
      failure = run_case(entry);
    } catch (const json::exception& e) {
      failure = std::string("malformed case: ") + e.what();
    }
    if (failure.empty()) {
      ++passed;
      continue;
    }
    // The number is the position in the file's array, with skipped comments counted, so it can be
    // used to find the case there.
    failures.push_back("  #" + std::to_string(i) + " pattern " + entry["pattern"].dump() + " inputs " +
                       (entry.contains("inputs") ? entry["inputs"].dump() : "-") + ": " + failure);
  }
  std::cout << "urlpatterntestdata: " << passed << " passed, " << failures.size() << " failed\n";
  for (const auto& f : failures) std::cout << f << "\n";
  return failures.empty() ? 0 : 1;
}
