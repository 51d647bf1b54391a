#include "platform/host/pages/gtk/offline_page.hpp"

#include "platform/host/pages/gtk/local_page_view.hpp"
#include "platform/host/pages/local_pages.hpp"
#include "platform/os/error_report.hpp"

#include <optional>
#include <set>
#include <utility>

namespace varnel::host::gtk {

namespace {

struct WindowLoads {
  WebKitWebView* view;
  std::string label;
  std::string failed = {};         // the address the local page stands for
  bool retry_when_online = false;  // the local page still shows a retryable failure
  bool local_page_loading = false; // the next commit is the local page's own
};

std::set<WindowLoads*>& all_windows() { // UI thread only
  static std::set<WindowLoads*> windows;
  return windows;
}

std::optional<LoadFailure> classify(const GError* error) {
  if (error->domain == G_TLS_ERROR) return LoadFailure::certificate;
  std::optional<LoadFailure> failure;
  if (error->domain == G_RESOLVER_ERROR) {
    failure = LoadFailure::name_not_resolved;
  } else if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_NETWORK_UNREACHABLE:
      case G_IO_ERROR_HOST_UNREACHABLE: failure = LoadFailure::no_network; break;
      case G_IO_ERROR_HOST_NOT_FOUND: failure = LoadFailure::name_not_resolved; break;
      case G_IO_ERROR_CANCELLED: break;
      // Refused, timed out, or cut off mid-answer: a service that restarts
      // ends an HTTP/1 answer early (partial input) or an HTTP/2 stream with
      // an error of no particular code.
      default: failure = LoadFailure::server_unreachable; break;
    }
  } else if (error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_TRANSPORT) {
    failure = LoadFailure::server_unreachable;
  }
  // Any network failure is first a missing network when the system has none.
  if (failure && !g_network_monitor_get_network_available(g_network_monitor_get_default())) {
    failure = LoadFailure::no_network;
  }
  return failure;
}

void show(WindowLoads& window, LoadFailure failure, const char* address, std::string_view why) {
  write_error_line("failed to load page in window " + window.label, std::string(address) + ": " + std::string(why));
  window.failed = address;
  window.retry_when_online = can_retry(failure);
  window.local_page_loading = true;
  show_local_page(window.view, load_failure_page(failure, address), address);
}

gboolean on_failed(WebKitWebView*, WebKitLoadEvent, char* address, GError* error, gpointer data) {
  auto failure = classify(error);
  // Cancelled loads, downloads and policy decisions are no failure to show.
  if (!failure) return FALSE;
  show(*static_cast<WindowLoads*>(data), *failure, address, error->message);
  return TRUE;
}

// Never bypassable: the engine's policy already refuses the load, and this
// page offers no way on.
gboolean on_tls_failed(WebKitWebView*, char* address, GTlsCertificate*, GTlsCertificateFlags, gpointer data) {
  show(*static_cast<WindowLoads*>(data), LoadFailure::certificate, address, "the certificate is not trusted");
  return TRUE;
}

void on_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* window = static_cast<WindowLoads*>(data);
  if (std::exchange(window->local_page_loading, false)) return;
  window->retry_when_online = false; // a real page replaced the local one
}

void on_network_changed(GNetworkMonitor*, gboolean available, gpointer) {
  if (!available) return;
  for (WindowLoads* window : all_windows()) {
    if (!std::exchange(window->retry_when_online, false)) continue;
    webkit_web_view_load_uri(window->view, window->failed.c_str());
  }
}

} // namespace

void show_load_failures(WebKitWebView* view, std::string label) {
  static const bool watching = [] {
    g_signal_connect(g_network_monitor_get_default(), "network-changed", G_CALLBACK(on_network_changed), nullptr);
    return true;
  }();
  (void)watching;

  auto* window = new WindowLoads{.view = view, .label = std::move(label)};
  all_windows().insert(window);
  g_object_set_data_full(G_OBJECT(view), "varnel-window-loads", window, [](gpointer data) {
    all_windows().erase(static_cast<WindowLoads*>(data));
    delete static_cast<WindowLoads*>(data);
  });
  g_signal_connect(view, "load-failed", G_CALLBACK(on_failed), window);
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_failed), window);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_changed), window);
}

} // namespace varnel::host::gtk
