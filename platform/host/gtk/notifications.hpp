// Desktop notifications through the application (GNotification): the
// desktop shows them under the app's name and icon. Activating a page's
// notification brings its window to the front and tells the page.
#pragma once

#include "platform/host/gtk/gobject_ref.hpp"
#include "platform/host/gtk/signal_connections.hpp"

#include <webkit/webkit.h>

#include <cstdint>
#include <map>
#include <string>

namespace varnel::host::gtk {

struct DesktopNotifications {
  DesktopNotifications() = default;
  // Lets go of every page notification still shown, and of its handler.
  ~DesktopNotifications();
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  GtkApplication* application = nullptr;
  std::string icon_name;
  struct Shown {
    GObjectRef<WebKitNotification> notification;
    gulong closed_handler = 0;
    GWeakRef window; // its window may close first
  };
  std::map<std::uint64_t, Shown> shown; // page notifications, by the engine's id
};

// Adds the activation action to the application; call once it is running.
// The handler goes with `owner`, which must not outlive `notifications`.
void start_desktop_notifications(DesktopNotifications& notifications, SignalConnections& owner);

// Shows the notifications of `view`'s pages (the engine delivers only those
// of origins that were granted them).
void show_page_notifications(DesktopNotifications& notifications, WebKitWebView* view, SignalConnections& owner);

// A notification of the shell's own, replacing an earlier one with this id.
void notify_desktop(DesktopNotifications& notifications, const std::string& id, const std::string& title,
                    const std::string& body);

} // namespace varnel::host::gtk
