// The shell's own words in the desktop's language, through gettext: one text
// domain, its catalogues compiled from po/ and installed under
// share/locale/<lang>/LC_MESSAGES/.
#pragma once

#include <libintl.h>

#include <string>

#define VARNEL_TEXT_DOMAIN "varnel"
// A text the user reads, translated where it is used.
#define _(text) dgettext(VARNEL_TEXT_DOMAIN, text)
// A text marked for the template but translated later, where it is shown.
#define N_(text) text

namespace varnel::os {

// Sets the locale from the desktop's variables (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG) and binds the text domain to the catalogues beside the
// program: a build tree's locale/ folder, else the installed share/locale.
// Before any other thread starts, and before GTK does.
void start_translations();

// The language the shell's words are shown in: its code for a page's lang
// attribute ("en" when no catalogue answers) and whether it is written right
// to left, as the catalogue itself says.
struct UiLanguage {
  std::string code;
  bool right_to_left = false;
};
UiLanguage ui_language();

} // namespace varnel::os
