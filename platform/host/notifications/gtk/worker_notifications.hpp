// Notifications a page's service worker shows (registration.showNotification).
//
// Works around WebKitGTK 2.50: it gives a host no hook for them. It sends them
// to org.freedesktop.Notifications itself, over this process's session bus
// connection: without the app's icon, with its own "Acknowledge" action and
// the "resident" hint, their text unescaped, and a click raises no window
// (clients.focus() from a worker does nothing on GTK). Until the engine offers
// a signal for them, this watches that connection: the engine's Notify calls
// are rewritten to look like the shell's own, and activating one raises a
// window of the site as a page's notification does. The click still reaches
// the engine, which tells the worker. Through the portal (in a sandbox) the
// engine's calls are left alone.
#pragma once

#include "platform/host/gtk/gobject_ref.hpp"
#include "platform/host/notifications/notification_text.hpp"

#include <gio/gio.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <map>
#include <set>
#include <string>

namespace varnel::host::gtk {

// What the bus's thread and the UI thread share.
struct WorkerWatch {
  explicit WorkerWatch(std::string icon_name) : icon_name(std::move(icon_name)) {}

  const std::string icon_name;
  // How the service reads text (NotificationText + 1; 0 until it has said).
  std::atomic<int> service_text{0};

  std::mutex mutex; // guards what follows
  // The unique name that owns the service now, empty while none does. Its
  // ids, signals and tokens are the only ones taken; a new owner (the desktop
  // shell restarted) counts its ids afresh, so every earlier one is forgotten.
  std::string owner;
  std::set<std::uint32_t> owner_questions;  // serials of the calls asking the bus who owns the service
  std::set<std::uint32_t> calls;            // serials of the engine's Notify calls not yet answered
  std::map<std::uint32_t, std::string> ids; // the service's ids of the engine's notifications, with their activation token
  std::set<std::uint32_t> own_calls;        // serials of the app's own Notify calls not yet answered
  std::set<std::uint32_t> own_ids;          // the service's ids of the app's own notifications
  // The activation token of the app's own notification that was clicked last:
  // GLib 2.74 hands the app's action no token, though the service sends one
  // first. Taken by that action; a stale one is only refused. Never another
  // application's: the service may send every client the tokens of all.
  std::string own_token;

  // UI thread only: raises the window a worker's notification belongs to,
  // with the activation token the service gave (may be empty). Empty once the
  // owner has gone.
  std::function<void(const std::string& token)> raise;
};

class WorkerNotifications {
 public:
  WorkerNotifications() = default;
  ~WorkerNotifications();
  WorkerNotifications(const WorkerNotifications&) = delete;
  WorkerNotifications& operator=(const WorkerNotifications&) = delete;

  // Starts watching `bus`. `watch->raise` runs on the UI thread.
  void start(GDBusConnection* bus, std::shared_ptr<WorkerWatch> watch);
  WorkerWatch* watch() const { return watch_.get(); }

 private:
  GObjectRef<GDBusConnection> bus_;
  guint filter_ = 0;
  guint owner_watch_ = 0;
  std::shared_ptr<WorkerWatch> watch_;
};

} // namespace varnel::host::gtk
