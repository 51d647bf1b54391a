// Windows come only from the shell: what a page asks the engine to open
// behind the bridge's back gets no window.
#pragma once

#include <webkit/webkit.h>

namespace varnel::host::gtk {

// A request for a new window (a form or link with a blank target, a frame's
// window.open, a middle click) opens none; a web address goes to the
// default handler the way a foreign link does.
void refuse_new_windows(WebKitWebView* view);

} // namespace varnel::host::gtk
