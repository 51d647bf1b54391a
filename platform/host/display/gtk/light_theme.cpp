/*
 * Removes dark themes in two places: the GTK_THEME variable, from which a trailing ":dark" is cut,
 * and GTK's own settings, where the dark preference is cleared and a dark-named theme is replaced.
 */
#include "platform/host/display/gtk/light_theme.hpp"

#include "platform/os/error_report.hpp"
#include "platform/os/own_environment.hpp"

#include <gtk/gtk.h>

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

void use_light_theme(bool again) {
  GtkSettings* settings = gtk_settings_get_default();
  // Starts as TRUE so that a first call writes the setting without reading it; a repeat call
  // overwrites this with the current value.
  gboolean dark = TRUE;
  if (again) g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
  if (dark) g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
  char* theme = nullptr;
  g_object_get(settings, "gtk-theme-name", &theme, nullptr);
  // Checked on every call, whatever `again` is, and written only for a dark name.
  if (theme && (g_str_has_suffix(theme, "-dark") || g_str_has_suffix(theme, ":dark"))) {
    g_object_set(settings, "gtk-theme-name", "Adwaita", nullptr);
  }
  g_free(theme);
}

} // namespace varnel::host::gtk
