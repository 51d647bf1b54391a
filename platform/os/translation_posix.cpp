#include "platform/os/translation.hpp"

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace varnel::os {

namespace {

// Where the catalogues are, from the program's own place: a build tree keeps
// them in locale/ beside the program, an installation in ../share/locale.
std::filesystem::path locale_folder() {
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const auto here = program.parent_path();
    for (const auto& folder : {here / "locale", here / ".." / "share" / "locale"}) {
      if (std::filesystem::is_directory(folder, error)) return std::filesystem::weakly_canonical(folder, error);
    }
  }
  return VARNEL_INSTALLED_LOCALE_DIR;
}

// A field of the catalogue's header ("Language: ar"), which gettext gives as
// the translation of the empty text.
std::string header_field(std::string_view header, std::string_view name) {
  for (std::size_t at = 0; at < header.size();) {
    const auto end = std::min(header.find('\n', at), header.size());
    const std::string_view line = header.substr(at, end - at);
    if (line.starts_with(name) && line.substr(name.size()).starts_with(": ")) {
      return std::string(line.substr(name.size() + 2));
    }
    at = end + 1;
  }
  return {};
}

} // namespace

void start_translations() {
  std::setlocale(LC_ALL, "");
  bindtextdomain(VARNEL_TEXT_DOMAIN, locale_folder().c_str());
  bind_textdomain_codeset(VARNEL_TEXT_DOMAIN, "UTF-8");
  textdomain(VARNEL_TEXT_DOMAIN);
}

UiLanguage ui_language() {
  UiLanguage language;
  language.code = header_field(dgettext(VARNEL_TEXT_DOMAIN, ""), "Language");
  if (language.code.empty()) language.code = "en";
  std::replace(language.code.begin(), language.code.end(), '_', '-');
  // Translators: "default:RTL" for a language written right to left, else
  // "default:LTR" (as in GTK's own catalogues).
  language.right_to_left = std::string_view(_("default:LTR")) == "default:RTL";
  return language;
}

} // namespace varnel::os
