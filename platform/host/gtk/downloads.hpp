// Downloads into the user's download folder (XDG): under a safe name of
// their own, never over an existing file, with a desktop notification when
// they finish or fail.
#pragma once

#include "platform/host/gtk/notifications.hpp"
#include "platform/host/gtk/signal_connections.hpp"

#include <webkit/webkit.h>

namespace varnel::host::gtk {

// The handler goes with `owner`, which must not outlive `notifications`.
void save_downloads(WebKitNetworkSession* session, DesktopNotifications& notifications, SignalConnections& owner);

} // namespace varnel::host::gtk
