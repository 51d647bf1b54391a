// Keeps a window's top document the service's: a link the user activated, a
// form the user sent or something dropped on the view that would put another
// site's page there opens outside the shell instead (see navigation_route.hpp).
#pragma once

#include "platform/host/gtk/signal_connections.hpp"
#include "platform/host/navigation/gtk/new_window_requests.hpp"

#include <webkit/webkit.h>

namespace varnel::host::gtk {

// Routes the user's navigations of `view`; addresses that go outside are
// handed to `open_foreign_link`, which must outlive `owner`.
void route_user_navigations(WebKitWebView* view, const ForeignLinkHook& open_foreign_link, SignalConnections& owner);

} // namespace varnel::host::gtk
