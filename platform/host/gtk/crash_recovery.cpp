/*
 * Reacts to the death of a view's web process by either reloading the page or putting a recovery
 * page in its place. Each view gets its own crash record, which the signal handler passes to
 * on_renderer_crash to choose between the two, and every handled death is first written as an
 * error line.
 */
#include "platform/host/gtk/crash_recovery.hpp"

#include "platform/host/gtk/local_page_view.hpp"
#include "platform/host/local_pages.hpp"
#include "platform/host/renderer_crashes.hpp"
#include "platform/os/error_report.hpp"

namespace varnel::host::gtk {

namespace {

struct WindowCrashes {
  std::string label;
  RendererCrashes crashes;
};

void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  // Ended on purpose by the engine's owner: nothing to recover.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  // The same record comes back on each death, so the decision can take earlier ones into account.
  auto* window = static_cast<WindowCrashes*>(data);
  const std::string message = "web process ended in window " + window->label;
  const char* uri = webkit_web_view_get_uri(view);
  const char* address = uri ? uri : "about:blank"; // died before its first load
  switch (on_renderer_crash(window->crashes, std::chrono::steady_clock::now())) {
    case CrashResponse::reload:
      write_error_line(message, "reloading the page");
      webkit_web_view_reload(view);
      break;
    case CrashResponse::show_recovery_page:
      write_error_line(message, "showing the recovery page");
      show_local_page(view, recovery_page(address), address);
      break;
  }
}

} // namespace

void recover_from_crashes(WebKitWebView* view, std::string label) {
  // The closure owns the record: GLib runs the deleter when the handler is disconnected or the
  // view is finalised.
  g_signal_connect_data(
      view, "web-process-terminated", G_CALLBACK(on_terminated), new WindowCrashes{std::move(label), {}},
      [](gpointer data, GClosure*) { delete static_cast<WindowCrashes*>(data); }, GConnectFlags{});
}

} // namespace varnel::host::gtk
