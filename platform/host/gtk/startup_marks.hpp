// The engine's steps of the start-up among the marks of os/startup_marks.hpp,
// only while the start-up is timed: nothing is connected otherwise.
#pragma once

#include <webkit/webkit.h>

namespace varnel::host::gtk {

// "web-process-ready": the web-process extension has been loaded.
void mark_web_process_ready(WebKitWebContext* context);

// "load-committed" (the response's first bytes are in) and "load-finished" of
// the first load of `view`, the main window's.
void mark_first_load(WebKitWebView* view);

} // namespace varnel::host::gtk
