// A link whose address does not parse (a blank in the host name, say) leads
// nowhere: the engine would leave the page for a load that can only fail.
#pragma once

#include <webkit/webkit.h>

namespace varnel::host::gtk {

// Navigations to an address that is not a URL are dropped, so the page stays,
// as in a browser.
void drop_unparsable_navigations(WebKitWebView* view);

} // namespace varnel::host::gtk
