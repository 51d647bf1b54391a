// Desktop notifications through the application (GNotification): the
// desktop shows them under the app's name and icon. Activating a page's
// notification brings its window to the front and tells the page.
#pragma once

#include <webkit/webkit.h>

#include <cstdint>
#include <map>
#include <string>

namespace varnel::host::gtk {

struct DesktopNotifications {
  GtkApplication* application = nullptr;
  std::string icon_name;
  struct Shown {
    WebKitNotification* notification; // held while shown
    GWeakRef window;
  };
  std::map<std::uint64_t, Shown> shown; // page notifications, by the engine's id
};

// Adds the activation action to the application; call once it is running.
void start_desktop_notifications(DesktopNotifications& notifications);

// Shows the notifications of `view`'s pages (the engine delivers only those
// of origins that were granted them).
void show_page_notifications(DesktopNotifications& notifications, WebKitWebView* view);

// A notification of the shell's own, replacing an earlier one with this id.
void notify_desktop(DesktopNotifications& notifications, const std::string& id, const std::string& title,
                    const std::string& body);

} // namespace varnel::host::gtk
