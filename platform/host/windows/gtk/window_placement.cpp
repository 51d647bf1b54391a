#include "platform/host/windows/gtk/window_placement.hpp"

#include <gdk/x11/gdkx.h>

namespace varnel::host::gtk {
namespace {

// GTK 4.18 deprecates its X11 calls, with nothing in their place: GTK 4 has
// no way to position a window, so X11's own is the only one there is.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
void place(GtkWidget* widget, gpointer data) {
  const auto* size = static_cast<const Size*>(data);
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
  GdkDisplay* display = gtk_widget_get_display(widget);
  if (!surface || !GDK_IS_X11_DISPLAY(display) || !GDK_IS_X11_SURFACE(surface)) return;
  GdkMonitor* monitor = gdk_x11_display_get_primary_monitor(display);
  if (!monitor) return;
  GdkRectangle area;
  gdk_x11_monitor_get_workarea(monitor, &area); // logical pixels
  const int scale = gdk_surface_get_scale_factor(surface);
  const int x = area.x + (area.width - size->width) / 2;
  const int y = area.y + (area.height - size->height) / 2;
  XMoveWindow(gdk_x11_display_get_xdisplay(display), gdk_x11_surface_get_xid(surface), x * scale, y * scale);
}
G_GNUC_END_IGNORE_DEPRECATIONS

// Mapping again (after a minimise, say) must not bring it back.
void place_once(GtkWidget* widget, gpointer data) {
  place(widget, data);
  g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(place_once), data);
}

} // namespace

void centre_on_primary_work_area(GtkWindow* window, Size inner_size) {
  auto* size = new Size(inner_size);
  g_signal_connect_data(window, "realize", G_CALLBACK(place), size,
                        [](gpointer data, GClosure*) { delete static_cast<Size*>(data); }, GConnectFlags{});
  g_signal_connect(window, "map", G_CALLBACK(place_once), size);
}

} // namespace varnel::host::gtk
