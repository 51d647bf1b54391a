// url-pattern: reads one JSON array per line, [pattern, input] or
// [pattern, input, base] (base: the base URL of a string input), where the
// pattern is a constructor string or a dictionary of components, and prints
// one JSON line: the exec result (each component's input and groups), null
// when the input does not match, or {"error":"..."} when the pattern does not
// compile or the line is malformed.
#include <iostream>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/url/url_pattern.hpp"

namespace {

using Json = nlohmann::ordered_json;
namespace url = varnel::url;

Json error(std::string message) { return Json{{"error", std::move(message)}}; }

// Serves both the pattern and the input dictionary. One unknown key or non-string value refuses
// the whole object, while {} is accepted and leaves the fields as UrlPatternInit sets them.
std::optional<url::UrlPatternInit> read_init(const Json& object) {
  url::UrlPatternInit init;
  // The table points into the local init, so storing through a field pointer fills the result
  // directly.
  const std::pair<const char*, std::optional<std::string>*> fields[] = {
      {"protocol", &init.protocol}, {"username", &init.username}, {"password", &init.password},
      {"hostname", &init.hostname}, {"port", &init.port},         {"pathname", &init.pathname},
      {"search", &init.search},     {"hash", &init.hash},         {"baseURL", &init.base_url}};
  for (const auto& [key, value] : object.items()) {
    bool known = false;
    for (const auto& [name, field] : fields) {
      if (key != name) continue;
      if (!value.is_string()) return std::nullopt;
      *field = value.get<std::string>();
      known = true;
    }
    // Reached once the key has been compared with the whole table, so a misspelt name such as
    // "path" is refused rather than dropped.
    if (!known) return std::nullopt;
  }
  return init;
}

// A group without a value becomes null, which keeps it distinct from one that matched the empty
// string. Starting from Json::object() makes a component without groups print {} instead of null.
Json describe(const url::ComponentResult& component) {
  Json groups = Json::object();
  for (const auto& [name, value] : component.groups) groups[name] = value ? Json(*value) : Json();
  return Json{{"input", component.input}, {"groups", std::move(groups)}};
}

Json describe(const url::UrlPatternResult& r) {
  return Json{{"protocol", describe(r.protocol)}, {"username", describe(r.username)},
              {"password", describe(r.password)}, {"hostname", describe(r.hostname)},
              {"port", describe(r.port)},         {"pathname", describe(r.pathname)},
              {"search", describe(r.search)},     {"hash", describe(r.hash)}};
}

// Checks run in a fixed order: array shape, base type, pattern, then input. The first failure is
// the one reported, so a pattern that does not compile hides a bad input.
Json answer(const std::string& line) {
  // Bad JSON does not throw here; it gives a discarded value, which fails the array test below and
  // gets the same error as a wrong shape.
  const Json request = Json::parse(line, nullptr, false);
  if (!request.is_array() || request.size() < 2 || request.size() > 3)
    return error("expected [pattern, input] or [pattern, input, base]");
  const Json& pattern_value = request[0];
  const Json& input = request[1];
  std::optional<std::string> base;
  if (request.size() == 3) {
    // Unlike url-parse, an explicit null is refused here; to give no base, the array must have two
    // elements.
    if (!request[2].is_string()) return error("base is not a string");
    base = request[2].get<std::string>();
  }

  url::PatternOrError compiled;
  if (pattern_value.is_string()) {
    compiled = url::compile_pattern(pattern_value.get<std::string>());
  } else if (pattern_value.is_object()) {
    auto init = read_init(pattern_value);
    if (!init) return error("pattern dictionary has an unknown or non-string member");
    compiled = url::compile_pattern(*init);
  } else {
    return error("pattern is neither a string nor a dictionary");
  }
  if (const auto* failure = std::get_if<url::PatternError>(&compiled)) return error(failure->message);
  // A reference into compiled, which must therefore stay alive and unchanged until exec has
  // returned.
  const url::UrlPattern& pattern = std::get<url::UrlPattern>(compiled);

  std::optional<url::UrlPatternResult> result;
  if (input.is_string()) {
    result = url::exec(pattern, input.get<std::string>(), base);
  } else if (input.is_object()) {
    // A dictionary names its base in its own baseURL member, which read_init accepts.
    if (base) return error("a base URL goes with a string input only");
    auto init = read_init(input);
    if (!init) return error("input dictionary has an unknown or non-string member");
    result = url::exec(pattern, *init);
  } else {
    return error("input is neither a string nor a dictionary");
  }
  return result ? describe(*result) : Json();
}

} // namespace

// The exit status is 0 even after errors, so a caller has to look for "error" objects in the
// output. A blank line is answered with one as well, which keeps answers and input lines in step.
int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    // getline removes only the newline, so a line with a CRLF ending still carries its \r. The
    // empty test must come first, since back() needs a character.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::cout << answer(line).dump() << '\n';
  }
  return 0;
}
