// URL Pattern: one compiled component (protocol, hostname, pathname, ...).
#pragma once

#include "platform/url/url_pattern_parser.hpp"
#include "platform/url/url_pattern_regex.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnel::url {

struct PatternComponent {
  std::string pattern_string; // normalised
  PatternRegex regex;
  std::vector<std::string> group_names;
  bool has_regexp_groups = false;
};

// nullopt when the pattern string, its canonicalisation or its regexp fails.
std::optional<PatternComponent> compile_component(std::string_view input,
                                                  const EncodingCallback& encode,
                                                  const PatternOptions& options);

// Whether the protocol component matches any special scheme; undecided as
// soon as one scheme needs more work than a match may take.
MatchOutcome matches_special_scheme(const PatternComponent& protocol);
// Why a pattern whose protocol is so undecided does not compile.
inline constexpr const char* UNDECIDED_PROTOCOL_ERROR = "protocol pattern needs too much work to match";

struct ComponentResult {
  std::string input;
  // In group order; nullopt for an optional group that matched nothing.
  std::vector<std::pair<std::string, std::optional<std::string>>> groups;
};

BoundedMatch<ComponentResult> match_component(const PatternComponent& component,
                                              std::string_view input);

} // namespace varnel::url
