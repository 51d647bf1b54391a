#include "platform/host/display/gtk/light_theme.hpp"

#include "platform/os/error_report.hpp"
#include "platform/os/own_environment.hpp"

#include <glib.h>

#include <string>
#include <string_view>

namespace varnel::host::gtk {

void keep_gtk_theme_light() {
  constexpr std::string_view DARK = ":dark";
  const char* forced = g_getenv("GTK_THEME");
  if (!forced || !g_str_has_suffix(forced, DARK.data())) return;
  const std::string theme(forced);
  // Unchanged, the windows would be dark; the shell still runs.
  if (auto error = os::set_own_environment_variable("GTK_THEME", theme.substr(0, theme.size() - DARK.size()))) {
    write_error_line("failed to set GTK_THEME", *error);
  }
}

} // namespace varnel::host::gtk
