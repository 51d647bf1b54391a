#include "platform/host/display/gtk/covered_window.hpp"

#include "platform/host/gtk/signal_connections.hpp"

#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

#include <utility>

namespace varnel::host::gtk {
namespace {

// The engine tells a page it is hidden when its view is unmapped or its window
// minimised, and then paints nothing and slows the page's timers. GTK 4 says
// nothing of a window that others cover, and the X server does not either:
// GTK's window has a depth of its own (for its alpha), and the window manager
// frames it at that depth, so the server draws the frame off screen into the
// root and reports it never covered. The shell works it out from the windows
// stacked above its frame, each time one of the root's windows maps, unmaps,
// moves or restacks. With the view unmapped while the window is covered whole,
// a page that receives a message there does no layout or painting for nobody
// to see. Windows are taken as their rectangles: a shaped or translucent one
// above counts as covering.
struct Covering {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  Window xid = 0;   // GTK's window
  guint check = 0;  // a check of the stacking, once the X events of this turn are in
  bool covered = false;
  SignalConnections signals;

  ~Covering() {
    if (check != 0) g_source_remove(check);
  }
};

constexpr const char* COVERING_KEY = "varnel-covering";

void set_covered(Covering& covering, bool covered) {
  if (covered == covering.covered) return;
  covering.covered = covered;
  gtk_widget_set_child_visible(GTK_WIDGET(covering.view), !covered);
}

// Whether the windows stacked above the window's outermost one below the
// root (its frame) cover that one whole.
bool covered_by_others(Display* display, Window window) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  for (;;) {
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    if (parent == root || parent == 0) break;
    window = parent;
  }
  XWindowAttributes own;
  if (!XGetWindowAttributes(display, window, &own) || own.map_state != IsViewable) return false;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return false;
  const cairo_rectangle_int_t outline{own.x, own.y, own.width + 2 * own.border_width,
                                      own.height + 2 * own.border_width};
  cairo_region_t* seen = cairo_region_create_rectangle(&outline);
  bool above = false;
  for (unsigned i = 0; i < count && !cairo_region_is_empty(seen); ++i) { // bottom to top
    if (children[i] == window) above = true;
    XWindowAttributes other;
    if (!above || children[i] == window || !XGetWindowAttributes(display, children[i], &other)) continue;
    if (other.map_state != IsViewable || other.c_class != InputOutput) continue;
    const cairo_rectangle_int_t box{other.x, other.y, other.width + 2 * other.border_width,
                                    other.height + 2 * other.border_width};
    cairo_region_subtract_rectangle(seen, &box);
  }
  const bool covered = above && cairo_region_is_empty(seen);
  cairo_region_destroy(seen);
  if (children) XFree(children);
  return covered;
}

gboolean check_stacking(gpointer data) {
  auto& covering = *static_cast<Covering*>(data);
  covering.check = 0;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(covering.window));
  // Another program's window may go at any time.
  gdk_x11_display_error_trap_push(display);
  const bool covered = covered_by_others(gdk_x11_display_get_xdisplay(display), covering.xid);
  gdk_x11_display_error_trap_pop_ignored(display);
  set_covered(covering, covered);
  return G_SOURCE_REMOVE;
}

gboolean on_xevent(GdkX11Display*, const XEvent* event, gpointer data) {
  auto& covering = *static_cast<Covering*>(data);
  if (covering.xid == 0 || covering.check != 0) return FALSE;
  switch (event->type) {
    case MapNotify:
    case UnmapNotify:
    case ConfigureNotify:
    case CirculateNotify:
    case DestroyNotify:
    case ReparentNotify:
      // Once per burst: a window dragged over this one moves many times a second.
      covering.check = g_idle_add(check_stacking, &covering);
      break;
    default:
      break;
  }
  return FALSE; // GDK goes on with it
}

void on_realize(GtkWidget* window, gpointer data) {
  auto& covering = *static_cast<Covering*>(data);
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (!GDK_IS_X11_SURFACE(surface)) return;
  covering.xid = gdk_x11_surface_get_xid(surface);
  // The root's windows mapping, unmapping, moving and restacking.
  Display* display = gdk_x11_display_get_xdisplay(gtk_widget_get_display(window));
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, root, &attributes)) return;
  XSelectInput(display, root, attributes.your_event_mask | SubstructureNotifyMask);
}

void on_unrealize(GtkWidget*, gpointer data) {
  auto& covering = *static_cast<Covering*>(data);
  covering.xid = 0;
  if (covering.check != 0) g_source_remove(std::exchange(covering.check, 0));
  set_covered(covering, false);
}

} // namespace

void hide_page_while_covered(GtkWindow* window, WebKitWebView* view) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (!GDK_IS_X11_DISPLAY(display)) return;
  auto* covering = new Covering;
  covering->window = window;
  covering->view = view;
  // Goes with the window, and its handlers with it.
  g_object_set_data_full(G_OBJECT(window), COVERING_KEY, covering,
                         [](gpointer data) { delete static_cast<Covering*>(data); });
  covering->signals.connect(display, "xevent", G_CALLBACK(on_xevent), covering);
  covering->signals.connect(window, "realize", G_CALLBACK(on_realize), covering);
  covering->signals.connect(window, "unrealize", G_CALLBACK(on_unrealize), covering);
  if (gtk_widget_get_realized(GTK_WIDGET(window))) on_realize(GTK_WIDGET(window), covering);
}

} // namespace varnel::host::gtk
