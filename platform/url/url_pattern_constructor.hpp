// URL Pattern: the constructor-string parser, which splits a pattern written
// as one URL-like string ("https://*.example.com/*") into its components.
#pragma once

#include "platform/url/url_pattern_init.hpp"

#include <optional>
#include <string_view>

namespace varnel::url {

// nullopt when the protocol part does not compile.
std::optional<UrlPatternInit> parse_constructor_string(std::string_view input);

} // namespace varnel::url
