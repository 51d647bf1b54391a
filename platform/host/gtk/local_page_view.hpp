// Showing one of the host's own pages in a window's view.
#pragma once

#include <webkit/webkit.h>

#include <string>

namespace varnel::host::gtk {

// Shows `html` in place of `address`, which stays the view's address and the
// one a reload loads. The document gets no origin of its own (no base
// address): it is nobody the permission set grants, and it reads nothing of
// the address's site.
void show_local_page(WebKitWebView* view, const std::string& html, const char* address);

} // namespace varnel::host::gtk
