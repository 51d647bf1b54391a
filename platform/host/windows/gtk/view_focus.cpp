#include "platform/host/windows/gtk/view_focus.hpp"

namespace varnel::host::gtk {

namespace {

// Engine fault, WebKitGTK 2.50: the view holds a text view of its own as a
// child that is never drawn (it has no size), and GTK's focus chain counts
// it. Tab from a page's last element (Shift+Tab from its first) hands the
// focus on to it, and there it stays: it takes Tab itself, and no key reaches
// the page again. The view takes the focus back at once, as a browser's page
// takes it back from the toolbar: the next Tab comes round to the page's
// first element. A child that is drawn (the engine's own dialog over the
// page, say) keeps it. Can go once Tab past a page's end stays in the view.
void on_focus_widget(GtkWindow* window, GParamSpec*, gpointer view) {
  GtkWidget* focus = gtk_window_get_focus(window);
  if (!focus || gtk_widget_get_parent(focus) != view) return;
  if (gtk_widget_get_width(focus) > 0 && gtk_widget_get_height(focus) > 0) return;
  gtk_widget_grab_focus(GTK_WIDGET(view));
}

} // namespace

void keep_focus_in_view(GtkWindow* window, WebKitWebView* view) {
  g_signal_connect_object(window, "notify::focus-widget", G_CALLBACK(on_focus_widget), view, GConnectFlags{});
}

} // namespace varnel::host::gtk
