// Windows come only from the shell: what a page asks the engine to open
// behind the bridge's back gets no window.
#pragma once

#include "platform/host/gtk/signal_connections.hpp"

#include <webkit/webkit.h>

#include <functional>
#include <string>

namespace varnel::host::gtk {

// Opens an address outside the shell, by the external opener's rules.
using ForeignLinkHook = std::function<void(const std::string& url)>;

// A request for a new window (a form or link with a blank target, a frame's
// window.open, a middle click) opens none; its address goes to
// `open_foreign_link`, which must outlive `owner`.
void refuse_new_windows(WebKitWebView* view, const ForeignLinkHook& open_foreign_link, SignalConnections& owner);

} // namespace varnel::host::gtk
