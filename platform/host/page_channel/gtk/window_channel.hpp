// A window's end of the page channel through the web-process extension: its
// pages' calls go to the host and are answered, and the events that its
// current document listens for are sent to it.
#pragma once

#include "platform/host/gtk/signal_connections.hpp"
#include "platform/host/host.hpp"

#include <webkit/webkit.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace varnel::host::gtk {

struct WindowChannel {
  std::string label;
  // Carries a page's call to the host, which checks it. The window and this
  // record may be gone when it returns (the page closed its window).
  std::function<std::optional<Error>(const PageCall& call)> call;
  // Whether the view shows one of the host's own pages, which make no calls.
  std::function<bool(WebKitWebView* view)> shows_own_page;
  std::set<std::string, std::less<>> listened; // events the current document listens for
};

// Answers the calls of `view`'s pages, and starts each document it commits
// listening for nothing. The handlers live as long as `owner`, which goes
// before `channel`.
void open_window_channel(WindowChannel& channel, WebKitWebView* view, SignalConnections& owner);

// Sends the event to `view`'s document if it listens for it.
void send_page_event(const WindowChannel& channel, WebKitWebView* view, std::string_view event,
                     std::string_view payload);

} // namespace varnel::host::gtk
