// Showing one of the host's own pages in a window's view.
#pragma once

#include <webkit/webkit.h>

#include <string>

namespace varnel::host::gtk {

// Shows `html` in place of `address`, which stays the view's address and the
// one a reload loads.
void show_local_page(WebKitWebView* view, const std::string& html, const char* address);

// True from the commit of a local page until another page commits. The
// engine reports such a page as `address`: the host refuses the calls of a
// window while this holds, so that the page never acts with that address's
// rights.
bool shows_local_page(WebKitWebView* view);

} // namespace varnel::host::gtk
