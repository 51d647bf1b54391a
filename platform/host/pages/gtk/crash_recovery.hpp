// A window whose web process dies reloads its page, and stops at the
// recovery page if it dies again within a minute. The windows share one web
// process, so one death reaches each of them, and each counts its own.
//
// A web process that stops answering is ended once it has had
// UNANSWERED_LIMIT to answer again: every window it served shows the
// page-stopped page, whose Reload loads the page again.
#pragma once

#include <webkit/webkit.h>

#include <string>

namespace varnel::host::gtk {

// `label` names the window in the standard-error lines; `address` is the page
// it was built for, reloaded when the process dies before it shows a page.
void recover_from_crashes(WebKitWebView* view, std::string label, std::string address);

} // namespace varnel::host::gtk
