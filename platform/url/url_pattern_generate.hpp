// URL Pattern: turning a part list back into text: the component's regular
// expression with its group names, and its normalised pattern string.
#pragma once

#include "platform/url/url_pattern_parser.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace varnel::url {

struct GeneratedRegexp {
  std::string source; // ECMAScript syntax
  std::vector<std::string> names; // one per capturing group, in order
};

GeneratedRegexp generate_regular_expression(const std::vector<Part>& parts,
                                            const PatternOptions& options);
std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options);

std::string escape_regexp_string(std::string_view input);
std::string escape_pattern_string(std::string_view input);

} // namespace varnel::url
