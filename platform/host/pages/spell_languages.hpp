// The languages to check spelling in: the desktop's, and the service's own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varnel::host {

// The locale names of the desktop's languages, most preferred first (as
// g_get_language_names gives them: "de_DE.UTF-8", "de_DE", "de", "C"),
// reduced to dictionary names ("de_DE", "de"): no encoding or modifier, no
// "C" or "POSIX", each once, in order; then Arabic, which the service's
// users write in whatever their desktop's language ("ar" unless already
// there). A language without an installed dictionary is skipped by the engine.
std::vector<std::string> spell_languages(const std::vector<std::string_view>& locale_names);

} // namespace varnel::host
