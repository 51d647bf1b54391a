// Downloads into the user's download folder (XDG): only those a page may
// start, under a safe name of their own, never over an existing file, never
// thrown away once complete. The desktop hears when each starts and how it
// ends, and the launcher shows their progress. The application lives on until
// they end: one that receives nothing for a minute fails, and the user may
// cancel one from its notification. On a signal to end, those still receiving
// are cancelled and their bytes removed.
#pragma once

#include "config/permission_set.hpp"
#include "platform/host/gtk/signal_connections.hpp"
#include "platform/host/notifications/gtk/notifications.hpp"

#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace varnel::host::gtk {

class Downloads {
 public:
  // Nothing here outlives the object: the handlers go with it, and the
  // downloads still running are cancelled and their partial files removed
  // (a complete one is kept under its partial name).
  Downloads(const PermissionSet& permissions, DesktopNotifications& notifications);
  ~Downloads();
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;

  // Takes the session's downloads; `application` is held while one runs, and
  // gets the action that cancels one.
  void start(WebKitNetworkSession* session, GApplication* application, const std::string& identifier);

  // Follows what `view`'s frames navigate to, so that a download it starts is
  // judged by who started it. The handlers go with `owner`, which must not
  // outlive this object.
  void watch(WebKitWebView* view, SignalConnections& owner);

  // Cancels every running download and removes its partial files, but keeps
  // one whose bytes are all there; clears the launcher's progress, then runs
  // `done` (at once when none runs).
  void cancel_all(std::function<void()> done);

 private:
  struct Saving;

  static void on_download_started(WebKitNetworkSession* session, WebKitDownload* download, gpointer self);
  static gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer saving);
  static void on_received_data(WebKitDownload* download, guint64 length, gpointer saving);
  static void on_failed(WebKitDownload* download, GError* error, gpointer saving);
  static void on_finished(WebKitDownload* download, gpointer saving);
  static gboolean on_stall_check(gpointer saving);
  static void on_cancel(GSimpleAction* action, GVariant* id, gpointer self);

  void abandon(Saving& saving, std::string reason);
  void finish(Saving& saving);
  void progress_changed();
  void show_progress();

  const PermissionSet& permissions_;
  DesktopNotifications& notifications_;
  GApplication* application_ = nullptr;
  std::string launcher_uri_;
  unsigned started_ = 0;
  std::vector<std::unique_ptr<Saving>> running_;
  guint progress_timer_ = 0;
  bool progress_shown_ = false;
  double last_progress_ = 0;
  std::function<void()> after_cancel_;
  guint cancel_timer_ = 0;
  SignalConnections signals_;
};

} // namespace varnel::host::gtk
