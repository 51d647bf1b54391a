// The keyboard focus of a window stays where the user sees it: on its view,
// or on what the view shows over the page.
#pragma once

#include <webkit/webkit.h>

namespace varnel::host::gtk {

void keep_focus_in_view(GtkWindow* window, WebKitWebView* view);

} // namespace varnel::host::gtk
