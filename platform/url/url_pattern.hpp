// WHATWG URL Pattern: compile a pattern once, then test or exec URLs against it.
#pragma once

#include "platform/url/url.hpp"
#include "platform/url/url_pattern_component.hpp"
#include "platform/url/url_pattern_init.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace varnel::url {

struct UrlPattern {
  PatternComponent protocol;
  PatternComponent username;
  PatternComponent password;
  PatternComponent hostname;
  PatternComponent port;
  PatternComponent pathname;
  PatternComponent search;
  PatternComponent hash;
};

struct UrlPatternOptions {
  bool ignore_case = false;
};

struct PatternError {
  std::string message;
};

using PatternOrError = std::variant<UrlPattern, PatternError>;

// The constructor string form, with an optional base URL.
PatternOrError compile_pattern(std::string_view pattern,
                               std::optional<std::string_view> base_url = std::nullopt,
                               UrlPatternOptions options = {});
// The dictionary form; its own base_url is the only base.
PatternOrError compile_pattern(const UrlPatternInit& init, UrlPatternOptions options = {});

bool has_regexp_groups(const UrlPattern& pattern);

struct UrlPatternResult {
  ComponentResult protocol;
  ComponentResult username;
  ComponentResult password;
  ComponentResult hostname;
  ComponentResult port;
  ComponentResult pathname;
  ComponentResult search;
  ComponentResult hash;
};

// nullopt when the input does not match, does not parse, or needs more work
// to match than a match may take.
std::optional<UrlPatternResult> exec(const UrlPattern& pattern, std::string_view input,
                                     std::optional<std::string_view> base_url = std::nullopt);
std::optional<UrlPatternResult> exec(const UrlPattern& pattern, const UrlPatternInit& input);
std::optional<UrlPatternResult> exec(const UrlPattern& pattern, const Url& input);

// Undecided when matching needs more work than a match may take, and no
// component decides it does not match.
MatchOutcome test(const UrlPattern& pattern, const Url& input);

} // namespace varnel::url
