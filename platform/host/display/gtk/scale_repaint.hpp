// A page drawn in software, repainted whole when the screen's scale changes.
#pragma once

#include <webkit/webkit.h>

namespace varnel::host::gtk {

// Only for views that draw without compositing: the composited path repaints
// whole by itself.
void repaint_on_scale_change(WebKitWebView* view);

} // namespace varnel::host::gtk
