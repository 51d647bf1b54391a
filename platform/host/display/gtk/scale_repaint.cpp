#include "platform/host/display/gtk/scale_repaint.hpp"

namespace varnel::host::gtk {
namespace {

// Workaround: with compositing off, after a live change of the output's scale
// (1 to 2 or back) the view shows only what the page repainted since, and the
// window's background elsewhere, until a resize. Seen with WebKitGTK 2.50.6 on
// GTK 4.8.3 under sway 1.7, weston 10 and mutter 43; not on X11. A change of
// the view's background colour makes the web process paint the whole view
// again, at the new scale; setting it back leaves nothing the page could see
// (no resize, no event). It can go once a scale change repaints the whole view
// on the software path by itself.
gboolean repaint_whole(gpointer data) {
  auto* view = WEBKIT_WEB_VIEW(data);
  GdkRGBA colour;
  webkit_web_view_get_background_color(view, &colour);
  GdkRGBA nudged = colour;
  nudged.red += colour.red > 0.5 ? -1.0 / 255 : 1.0 / 255;
  webkit_web_view_set_background_color(view, &nudged);
  webkit_web_view_set_background_color(view, &colour);
  return G_SOURCE_REMOVE;
}

void on_scale_factor(GObject* view, GParamSpec*, gpointer) {
  // Once the engine has taken the new scale, which it does in its own handler
  // of this change.
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, repaint_whole, g_object_ref(view), g_object_unref);
}

} // namespace

void repaint_on_scale_change(WebKitWebView* view) {
  g_signal_connect(view, "notify::scale-factor", G_CALLBACK(on_scale_factor), nullptr);
}

} // namespace varnel::host::gtk
