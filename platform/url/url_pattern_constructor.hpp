// URL Pattern: the constructor-string parser, which splits a pattern written
// as one URL-like string ("https://*.example.com/*") into its components.
#pragma once

#include "platform/url/url_pattern_init.hpp"

#include <string>
#include <string_view>
#include <variant>

namespace varnel::url {

// The components, or why the string is no pattern (its protocol part does
// not compile, or needs too much work to match).
std::variant<UrlPatternInit, std::string> parse_constructor_string(std::string_view input);

} // namespace varnel::url
