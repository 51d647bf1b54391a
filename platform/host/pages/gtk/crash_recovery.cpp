#include "platform/host/pages/gtk/crash_recovery.hpp"

#include "platform/host/gtk/gobject_ref.hpp"
#include "platform/host/pages/gtk/local_page_view.hpp"
#include "platform/host/pages/local_pages.hpp"
#include "platform/host/pages/renderer_crashes.hpp"
#include "platform/os/error_report.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace varnel::host::gtk {

namespace {

struct WindowCrashes {
  WebKitWebView* view;
  std::string label;
  std::string address; // the page the window was built for
  RendererCrashes crashes;
  guint unanswered_timer = 0;
  bool ending_unanswered = false; // its web process is being ended for not answering
};

// Every window watched, for a process that serves several. UI thread only.
std::vector<WindowCrashes*>& watched() {
  static std::vector<WindowCrashes*> windows;
  return windows;
}

void stop_timer(WindowCrashes& window) {
  if (window.unanswered_timer != 0) g_source_remove(std::exchange(window.unanswered_timer, 0));
}

void forget(gpointer data, GClosure*) {
  auto* window = static_cast<WindowCrashes*>(data);
  stop_timer(*window);
  std::erase(watched(), window);
  delete window;
}

// What the window shows or was loading; the page it was built for when its
// process died before it had any.
std::string page_address(const WindowCrashes& window) {
  const char* uri = webkit_web_view_get_uri(window.view);
  return uri && *uri ? uri : window.address;
}

gboolean on_unanswered_too_long(gpointer data) {
  auto* window = static_cast<WindowCrashes*>(data);
  window->unanswered_timer = 0;
  if (webkit_web_view_get_is_web_process_responsive(window->view)) return G_SOURCE_REMOVE;
  write_error_line("web process stopped answering in window " + window->label, "ending it");
  // The engine tells every window of a process that it stopped answering;
  // each of them is ended with it. Ending a process already ended does nothing.
  std::vector<WebKitWebView*> ending;
  for (WindowCrashes* other : watched()) {
    if (webkit_web_view_get_is_web_process_responsive(other->view)) continue;
    stop_timer(*other);
    other->ending_unanswered = true;
    ending.push_back(other->view);
  }
  for (WebKitWebView* view : ending) webkit_web_view_terminate_web_process(view);
  return G_SOURCE_REMOVE;
}

void on_responsiveness(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto* window = static_cast<WindowCrashes*>(data);
  if (webkit_web_view_get_is_web_process_responsive(view)) return stop_timer(*window);
  if (window->unanswered_timer == 0) {
    window->unanswered_timer =
        g_timeout_add_seconds(static_cast<guint>(UNANSWERED_LIMIT.count()), on_unanswered_too_long, window);
  }
}

struct StoppedPage {
  GObjectRef<WebKitWebView> view;
  std::string address;
};

// Engine fault, WebKitGTK 2.50: a load started from the handler of an ending
// asked for through the API is lost, and the view stays empty (after a crash
// it shows). From the next turn of the loop it shows. Can go once a load from
// the handler shows in both cases.
void show_stopped_page_soon(WebKitWebView* view, std::string address) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        auto* page = static_cast<StoppedPage*>(data);
        show_local_page(page->view.get(), stopped_answering_page(page->address), page->address.c_str());
        return G_SOURCE_REMOVE;
      },
      new StoppedPage{share(view), std::move(address)}, [](gpointer data) { delete static_cast<StoppedPage*>(data); });
}

void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* window = static_cast<WindowCrashes*>(data);
  stop_timer(*window);
  const std::string message = "web process ended in window " + window->label;
  const std::string address = page_address(*window);
  // A page that loops would only loop again on a reload: the user decides.
  if (std::exchange(window->ending_unanswered, false)) {
    write_error_line(message, "it stopped answering; showing the page-stopped page");
    show_stopped_page_soon(view, address);
    return;
  }
  // Ended by the engine's owner for another reason: nothing to recover.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  switch (on_renderer_crash(window->crashes, std::chrono::steady_clock::now())) {
    case CrashResponse::reload:
      write_error_line(message, "reloading the page");
      // Before its first page the view has nothing to reload.
      if (webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view))) {
        webkit_web_view_reload(view);
      } else {
        webkit_web_view_load_uri(view, address.c_str());
      }
      break;
    case CrashResponse::show_recovery_page:
      write_error_line(message, "showing the recovery page");
      show_local_page(view, recovery_page(address), address.c_str());
      break;
  }
}

} // namespace

void recover_from_crashes(WebKitWebView* view, std::string label, std::string address) {
  auto* window = new WindowCrashes{view, std::move(label), std::move(address), {}};
  watched().push_back(window);
  // Both handlers go at the view's disposal, and the record with them.
  g_signal_connect(view, "notify::is-web-process-responsive", G_CALLBACK(on_responsiveness), window);
  g_signal_connect_data(view, "web-process-terminated", G_CALLBACK(on_terminated), window, forget, GConnectFlags{});
}

} // namespace varnel::host::gtk
