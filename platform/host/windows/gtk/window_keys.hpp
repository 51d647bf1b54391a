// A browser's keys in every window: zoom (keys and Ctrl+wheel), print,
// reload, back (Alt+Left and the mouse's back button: the way back from
// another site a sign-in or a redirect took the window to), and the
// inspector in a debug build.
#pragma once

#include <webkit/webkit.h>

namespace varnel::host::gtk {

// The zoom level lives in the view, so it holds for the window's life,
// across its navigations.
void bind_window_keys(GtkWindow* window, WebKitWebView* view);

} // namespace varnel::host::gtk
