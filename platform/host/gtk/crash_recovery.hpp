// A window whose web process dies reloads its page, and stops at the
// recovery page if it dies again within a minute. Other windows have web
// processes of their own and go on.
#pragma once

#include <webkit/webkit.h>

#include <string>

namespace varnel::host::gtk {

// `label` names the window in the standard-error line of each death.
void recover_from_crashes(WebKitWebView* view, std::string label);

} // namespace varnel::host::gtk
