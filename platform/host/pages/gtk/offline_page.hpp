// A window whose page cannot load shows the host's own page saying what
// failed, instead of the engine's error text, and tries again by itself when
// the network comes back. An untrusted certificate is final.
#pragma once

#include <webkit/webkit.h>

#include <string>

namespace varnel::host::gtk {

// `label` names the window in the standard-error line of each failure.
void show_load_failures(WebKitWebView* view, std::string label);

} // namespace varnel::host::gtk
