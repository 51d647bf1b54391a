/*
 * Records timing marks for the engine's start from two WebKit signals, one on the context and one
 * on a view, with both entry points returning before they connect anything when marks are not
 * wanted.
 */
#include "platform/host/gtk/startup_marks.hpp"

#include "platform/host/page_channel/gtk/ipc_protocol.hpp"
#include "platform/os/startup_marks.hpp"

#include <cstring>

namespace varnel::host::gtk {

namespace {

gboolean on_context_message(WebKitWebContext*, WebKitUserMessage* message, gpointer) {
  if (std::strcmp(webkit_user_message_get_name(message), STARTED_MESSAGE) != 0) return FALSE;
  GVariant* at = webkit_user_message_get_parameters(message);
  // The mark takes the time carried in the message, not its arrival; a payload of another type is
  // claimed without a mark.
  if (at && g_variant_is_of_type(at, G_VARIANT_TYPE_DOUBLE)) os::mark_startup_at("web-process-ready", g_variant_get_double(at));
  return TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED) os::mark_startup("load-committed");
  if (event != WEBKIT_LOAD_FINISHED) return;
  os::mark_startup("load-finished");
  // Disconnecting here confines the marks to one load; the match is on the function and its null
  // data.
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), nullptr);
}

} // namespace

void mark_web_process_ready(WebKitWebContext* context) {
  if (!os::startup_marks_wanted()) return;
  g_signal_connect(context, "user-message-received", G_CALLBACK(on_context_message), nullptr);
}

void mark_first_load(WebKitWebView* view) {
  if (!os::startup_marks_wanted()) return;
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

} // namespace varnel::host::gtk
