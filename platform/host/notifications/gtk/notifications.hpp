// Desktop notifications through the application (GNotification): the
// desktop shows them under the app's name and icon. Activating a page's
// notification brings its window to the front and tells the page. Their text
// is shown as written, whether or not the desktop's service reads markup.
#pragma once

#include "platform/host/gtk/gobject_ref.hpp"
#include "platform/host/gtk/signal_connections.hpp"
#include "platform/host/notifications/gtk/worker_notifications.hpp"
#include "platform/host/notifications/notification_text.hpp"

#include <webkit/webkit.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace varnel::host::gtk {

// The page notifications kept at most. The desktop hears nothing of its own
// expiry through GLib, so an older one would be kept for the whole run, by
// the engine and the page too; beyond this the oldest is closed, as a click
// closes one.
inline constexpr std::size_t PAGE_NOTIFICATIONS_KEPT = 50;

// A button on a notification of the shell's own: activates the application's
// `action` ("app.name") with `target` as its string parameter.
struct NotificationButton {
  std::string label;
  std::string action;
  std::string target;
};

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
    std::uint64_t order = 0; // when it was shown, to let the oldest go first
  };
  std::map<std::uint64_t, Shown> shown; // page notifications, by the engine's id
  std::uint64_t shown_count = 0;

  // How the service that GLib hands notifications to reads their text; asked
  // once at start. Until it answers, notifications wait rather than guess.
  std::optional<NotificationText> service_text;
  struct Waiting {
    std::string id;
    std::string title;
    std::string body;
    std::string category;              // a freedesktop category; what tells ours from the engine's
    std::optional<std::uint64_t> page; // the engine's id of a page notification
    std::optional<NotificationButton> button;
  };
  std::vector<Waiting> waiting;
  GObjectRef<GCancellable> asking; // cancelled when this goes

  // The window a service worker's notification brings back (none: nothing
  // comes forward). Set by the host.
  std::function<GtkWindow*()> worker_window;
  // Whether the page in a view may notify still. Set by the host.
  std::function<bool(WebKitWebView*)> may_notify;
  WorkerNotifications workers;
};

// Adds the activation action to the application and asks the notification
// service how it reads text; call once the application is running.
// The handler goes with `owner`, which must not outlive `notifications`.
void start_desktop_notifications(DesktopNotifications& notifications, SignalConnections& owner);

// Shows the notifications of `view`'s pages (the engine delivers only those
// of origins that were granted them).
void show_page_notifications(DesktopNotifications& notifications, WebKitWebView* view, SignalConnections& owner);

// A notification of the shell's own, replacing an earlier one with this id;
// `category` is a freedesktop one ("transfer.complete").
void notify_desktop(DesktopNotifications& notifications, const std::string& id, const std::string& category,
                    const std::string& title, const std::string& body,
                    std::optional<NotificationButton> button = std::nullopt);

// Takes the shell's own notification with this id off the desktop.
void withdraw_desktop_notification(DesktopNotifications& notifications, const std::string& id);

} // namespace varnel::host::gtk
