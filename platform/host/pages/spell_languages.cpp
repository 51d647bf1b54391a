/*
 * Turns locale names into a duplicate-free list of dictionary names, keeping their order.
 */
#include "platform/host/pages/spell_languages.hpp"

#include <algorithm>

namespace varnel::host {

std::vector<std::string> spell_languages(const std::vector<std::string_view>& locale_names) {
  std::vector<std::string> languages;
  for (std::string_view name : locale_names) {
    // With no "." or "@", find_first_of gives npos and the whole name stays; "de_DE.UTF-8" becomes
    // "de_DE".
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") continue;
    if (std::ranges::find(languages, name) == languages.end()) languages.emplace_back(name);
  }
  if (std::ranges::find(languages, "ar") == languages.end()) languages.emplace_back("ar");
  return languages;
}

} // namespace varnel::host
