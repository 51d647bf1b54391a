/*
 * Makes GTK draw with cairo when no GPU render node is found, unless GSK_RENDERER is already set.
 */
#include "platform/host/gtk/render_path.hpp"

#include <glib.h>

#include <filesystem>
#include <system_error>

namespace varnel::host::gtk {
namespace {

bool has_render_node() {
  std::error_code error;
  // With an error_code, a missing /dev/dri gives an empty range instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

} // namespace

void choose_render_path() {
  if (g_getenv("GSK_RENDERER") != nullptr) return;
  if (!has_render_node()) g_setenv("GSK_RENDERER", "cairo", TRUE);
}

} // namespace varnel::host::gtk
