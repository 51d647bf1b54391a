// Downloads into the user's download folder (XDG): under a safe name of
// their own, never over an existing file, with a desktop notification when
// they finish or fail.
#pragma once

#include "platform/host/gtk/notifications.hpp"

#include <webkit/webkit.h>

namespace varnel::host::gtk {

void save_downloads(WebKitNetworkSession* session, DesktopNotifications& notifications);

} // namespace varnel::host::gtk
