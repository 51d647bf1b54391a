#include "platform/host/windows/gtk/pointer_press.hpp"

namespace varnel::host::gtk {
namespace {

constexpr double EDGE = 6; // logical pixels that start a resize

// Owned by the window's controller, so it lives exactly as long as the window.
struct Watch {
  GtkWindow* window;
  PointerPress press;
  bool resize_edges;
};

constexpr char WATCH_KEY[] = "varnel-pointer-watch";

GdkToplevel* toplevel_of(GtkWindow* window) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  return surface && GDK_IS_TOPLEVEL(surface) ? GDK_TOPLEVEL(surface) : nullptr;
}

// The edge under (x, y), or false when the point is inside.
bool edge_at(GtkWindow* window, double x, double y, GdkSurfaceEdge& edge) {
  const double width = gtk_widget_get_width(GTK_WIDGET(window));
  const double height = gtk_widget_get_height(GTK_WIDGET(window));
  const bool left = x < EDGE, right = x >= width - EDGE, top = y < EDGE, bottom = y >= height - EDGE;
  if (top && left) edge = GDK_SURFACE_EDGE_NORTH_WEST;
  else if (top && right) edge = GDK_SURFACE_EDGE_NORTH_EAST;
  else if (bottom && left) edge = GDK_SURFACE_EDGE_SOUTH_WEST;
  else if (bottom && right) edge = GDK_SURFACE_EDGE_SOUTH_EAST;
  else if (top) edge = GDK_SURFACE_EDGE_NORTH;
  else if (bottom) edge = GDK_SURFACE_EDGE_SOUTH;
  else if (left) edge = GDK_SURFACE_EDGE_WEST;
  else if (right) edge = GDK_SURFACE_EDGE_EAST;
  else return false;
  return true;
}

gboolean on_event(GtkEventControllerLegacy*, GdkEvent* event, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  const GdkEventType type = gdk_event_get_event_type(event);
  if (type == GDK_BUTTON_RELEASE) {
    watch->press.held = false;
    return GDK_EVENT_PROPAGATE;
  }
  if (type != GDK_BUTTON_PRESS) return GDK_EVENT_PROPAGATE;

  PointerPress& press = watch->press;
  press.held = true;
  press.device = gdk_event_get_device(event);
  press.button = gdk_button_event_get_button(event);
  press.time = gdk_event_get_time(event);
  gdk_event_get_position(event, &press.x, &press.y);

  GdkSurfaceEdge edge;
  if (!watch->resize_edges || press.button != GDK_BUTTON_PRIMARY || gtk_window_is_maximized(watch->window) ||
      !edge_at(watch->window, press.x, press.y, edge)) {
    return GDK_EVENT_PROPAGATE;
  }
  if (GdkToplevel* toplevel = toplevel_of(watch->window)) {
    gdk_toplevel_begin_resize(toplevel, edge, press.device, static_cast<int>(press.button), press.x, press.y,
                              press.time);
    press.held = false;
    return GDK_EVENT_STOP;
  }
  return GDK_EVENT_PROPAGATE;
}

} // namespace

void watch_pointer_presses(GtkWindow* window, bool resize_edges) {
  GtkEventController* controller = gtk_event_controller_legacy_new();
  // Capture phase: the window sees the press before the web view takes it.
  gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_CAPTURE);
  auto* watch = new Watch{window, {}, resize_edges};
  g_object_set_data(G_OBJECT(window), WATCH_KEY, watch);
  g_signal_connect_data(controller, "event", G_CALLBACK(on_event), watch,
                        [](gpointer data, GClosure*) { delete static_cast<Watch*>(data); }, GConnectFlags{});
  gtk_widget_add_controller(GTK_WIDGET(window), controller);
}

void begin_move(GtkWindow* window) {
  auto* watch = static_cast<Watch*>(g_object_get_data(G_OBJECT(window), WATCH_KEY));
  if (!watch) return;
  PointerPress& press = watch->press;
  // Only the primary button drags a window, as its frame would.
  if (!press.held || !press.device || press.button != GDK_BUTTON_PRIMARY) return;
  if (GdkToplevel* toplevel = toplevel_of(window)) {
    gdk_toplevel_begin_move(toplevel, press.device, static_cast<int>(press.button), press.x, press.y, press.time);
    // The window manager takes the pointer from here: the release that ends
    // the move never reaches the window, so the press must not outlive it.
    press.held = false;
  }
}

} // namespace varnel::host::gtk
