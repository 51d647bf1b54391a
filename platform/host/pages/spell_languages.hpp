// The languages to check spelling in, from the desktop's locale.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varnel::host {

// The locale names of the desktop's languages, most preferred first (as
// g_get_language_names gives them: "de_DE.UTF-8", "de_DE", "de", "C"),
// reduced to dictionary names ("de_DE", "de"): no encoding or modifier, no
// "C" or "POSIX", each once, in order.
std::vector<std::string> spell_languages(const std::vector<std::string_view>& locale_names);

} // namespace varnel::host
