// The host on WebKitGTK 6.0 and GTK 4: one GtkApplication, one network
// session shared by every window, and the IPC channel through the shell's
// web-process extension.
#pragma once

#include "platform/host/downloads/gtk/downloads.hpp"
#include "platform/host/gtk/gobject_ref.hpp"
#include "platform/host/gtk/signal_connections.hpp"
#include "platform/host/host.hpp"
#include "platform/host/navigation/gtk/new_window_requests.hpp"
#include "platform/host/navigation/gtk/open_link_prompt.hpp"
#include "platform/host/notifications/gtk/notifications.hpp"
#include "platform/host/permissions/gtk/permission_prompts.hpp"

#include <webkit/webkit.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace varnel::host::gtk {

// What the backend tells the layer above, handed down by the program, the way
// a widget's signal reaches the window that connected to it. UI thread.
struct GtkHostHooks {
  // An address that a page asked the engine to open in a window of its own.
  ForeignLinkHook open_foreign_link;
};

class GtkHost final : public Host {
 public:
  GtkHost(const PackagedContext& context, GtkHostHooks hooks);
  ~GtkHost() override;

  GtkHost(const GtkHost&) = delete;
  GtkHost& operator=(const GtkHost&) = delete;

  // Runs the application until its last window closes and no download runs.
  std::optional<Error> run(ManagedState state, SetupHook setup);

 protected:
  bool is_ui_thread() const override;
  bool post_to_ui_thread(std::function<void()> work) override;
  std::optional<Error> do_build_window(WindowRequest request) override;
  bool do_has_window(std::string_view label) override;
  std::vector<std::string> do_window_labels() override;
  void do_window_command(std::string_view label, WindowCommand command) override;
  void do_listen_page(std::string_view label, std::string_view event) override;
  void do_emit_to_pages(std::string_view event, std::string_view payload) override;
  void do_ask_to_open(OpenQuestion question, std::function<void()> open) override;

 private:
  struct HostWindow;

  std::optional<Error> start_engine();
  HostWindow* window_by_label(std::string_view label);
  GtkWindow* worker_window();
  void forget(GtkWindow* window);

  static void on_activate(GApplication* application, gpointer self);
  static void on_destroy(GtkWidget* window, gpointer self);
  template <int Signal>
  static guint end_on(GtkHost* host);
  void end_by_signal(int signal);

  const PackagedContext& context_;
  const GtkHostHooks hooks_;
  SetupHook setup_ = nullptr;
  std::optional<Error> start_error_;
  std::thread::id ui_thread_;
  GObjectRef<GtkApplication> application_;
  GObjectRef<WebKitWebContext> web_context_;
  GObjectRef<WebKitNetworkSession> session_;
  bool made_light_ = false; // a light window has set GTK's theme; UI thread only
  PermissionPrompts prompts_;
  OpenLinkPrompt open_link_prompt_;
  DesktopNotifications notifications_;
  Downloads downloads_{context_.permissions, notifications_}; // before the windows, whose handlers reach it
  std::vector<guint> signal_sources_;
  bool ending_ = false; // told to end by a signal
  std::vector<std::unique_ptr<HostWindow>> windows_; // UI thread only
  // Last, so first to go: the handlers reach the members above.
  SignalConnections signals_;
};

} // namespace varnel::host::gtk
