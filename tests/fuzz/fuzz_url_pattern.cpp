// URL Pattern compile and match on any text: no crash, and matching a URL
// given as text agrees with matching it once parsed.
#include "platform/url/url_pattern.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string_view>
#include <vector>

namespace {

namespace url = varnel::url;

// Group nesting recurses in the regexp compiler; far below the depth at which
// that overflows the stack, far above any pattern worth fuzzing.
constexpr std::size_t MAX_PATTERN_INPUT = 4096;

std::vector<std::string_view> split_at_nul(std::string_view text) {
  std::vector<std::string_view> fields;
  while (true) {
    auto nul = text.find('\0');
    fields.push_back(text.substr(0, nul));
    if (nul == std::string_view::npos) return fields;
    text.remove_prefix(nul + 1);
  }
}

// Patterns whose regexps may backtrack exponentially, which the standard
// allows: a regexp group, or a repeated group or wildcard (":name*", "(.*)+",
// "{x}*", "**"), whose regexp nests one quantifier in another. Matching
// "/:a*t" against "/" and 25 letters runs to the bound of work that every
// match has: a property of the pattern, not of the matcher, and fixed
// patterns only are used in the shell. Such patterns are compiled but not
// matched, which keeps the runs fast.
bool may_backtrack_exponentially(const url::UrlPattern& pattern) {
  if (url::has_regexp_groups(pattern)) return true;
  static const std::regex repeated_group(R"([)}*][*+]|:[^:/.*+?(){}\\]*[*+])");
  for (const auto* c : {&pattern.protocol, &pattern.username, &pattern.password, &pattern.hostname, &pattern.port,
                        &pattern.pathname, &pattern.search, &pattern.hash})
    if (std::regex_search(c->pattern_string, repeated_group)) return true;
  return false;
}

void match(const url::UrlPattern& pattern, std::string_view input, std::optional<std::string_view> base) {
  if (may_backtrack_exponentially(pattern)) return;
  const bool by_text = url::exec(pattern, input, base).has_value();
  std::optional<url::Url> parsed = base ? url::parse(input, *base) : url::parse(input);
  if (!parsed) {
    if (by_text) std::abort(); // a match needs a URL
    return;
  }
  if ((url::test(pattern, *parsed) == url::MatchOutcome::match) != by_text) std::abort();
}

} // namespace

// Input: pattern, URL to match, base URL, and options, separated by NUL bytes;
// all but the pattern optional. Any fourth field turns on ignore-case.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > MAX_PATTERN_INPUT) return 0;
  auto fields = split_at_nul(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string_view pattern_text = fields[0];
  const std::string_view input = fields.size() > 1 ? fields[1] : std::string_view();
  const std::optional<std::string_view> base = fields.size() > 2 ? std::optional(fields[2]) : std::nullopt;
  const url::UrlPatternOptions options{.ignore_case = fields.size() > 3};

  auto compiled = url::compile_pattern(pattern_text, base, options);
  if (auto* pattern = std::get_if<url::UrlPattern>(&compiled)) match(*pattern, input, base);

  // The same text as one component of the dictionary form, where each
  // component has its own canonicaliser; one form per input, as compiling
  // eight components is most of the cost.
  const std::string text(pattern_text);
  const url::UrlPatternInit inits[] = {
      {.hostname = text},
      {.pathname = text},
      {.protocol = "https", .port = text, .search = text, .hash = text},
  };
  auto component = url::compile_pattern(inits[size % std::size(inits)], options);
  if (auto* pattern = std::get_if<url::UrlPattern>(&component)) match(*pattern, input, base);
  return 0;
}
