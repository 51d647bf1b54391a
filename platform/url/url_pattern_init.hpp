// URL Pattern: the dictionary form (URLPatternInit) and its processing,
// for a pattern ("pattern" type) or for a URL to match ("url" type).
#pragma once

#include <optional>
#include <string>

namespace varnel::url {

struct UrlPatternInit {
  std::optional<std::string> protocol;
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> hostname;
  std::optional<std::string> port;
  std::optional<std::string> pathname;
  std::optional<std::string> search;
  std::optional<std::string> hash;
  std::optional<std::string> base_url;
};

enum class InitType { pattern, url };

// The standard's "process a URLPatternInit": `defaults` supplies the starting
// value of each component. nullopt on failure (a bad base URL, or a component
// that does not canonicalise).
std::optional<UrlPatternInit> process_init(const UrlPatternInit& init, InitType type,
                                           const UrlPatternInit& defaults);

} // namespace varnel::url
