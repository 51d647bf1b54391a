// A window that others cover whole is hidden to its page, as a minimised one is.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace varnel::host::gtk {

// Under X11; elsewhere it does nothing (a Wayland compositor tells GTK 4.12 and
// later of a window nobody sees). `view` is the window's child.
void hide_page_while_covered(GtkWindow* window, WebKitWebView* view);

} // namespace varnel::host::gtk
