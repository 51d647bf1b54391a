// URL Pattern: parsing a pattern string into its part list.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::url {

enum class PartType { fixed_text, regexp, segment_wildcard, full_wildcard };
enum class PartModifier { none, optional, zero_or_more, one_or_more };

struct Part {
  PartType type = PartType::fixed_text;
  std::string value; // fixed text, or the regexp of a regexp part
  PartModifier modifier = PartModifier::none;
  std::string name;
  std::string prefix;
  std::string suffix;
};

// How a component treats its pattern string.
struct PatternOptions {
  std::string delimiter; // one ASCII code point or empty
  std::string prefix;    // one ASCII code point or empty
  bool ignore_case = false;
};

inline const PatternOptions DEFAULT_OPTIONS{"", "", false};
inline const PatternOptions HOSTNAME_OPTIONS{".", "", false};
inline const PatternOptions PATHNAME_OPTIONS{"/", "/", false};

// Canonicalises a fixed piece of the pattern; nullopt rejects it.
using EncodingCallback = std::function<std::optional<std::string>(std::string_view)>;

// nullopt when the string is not a well-formed pattern string.
std::optional<std::vector<Part>> parse_pattern_string(std::string_view input,
                                                      const PatternOptions& options,
                                                      const EncodingCallback& encode);

std::string segment_wildcard_regexp(const PatternOptions& options);
inline constexpr std::string_view FULL_WILDCARD_REGEXP = ".*";

} // namespace varnel::url
