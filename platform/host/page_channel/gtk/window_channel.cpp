/*
 * Ties two signals of a view to a WindowChannel: a page's message becomes a host call whose
 * outcome goes back as the reply, and a committed load empties the set of listened events before
 * the page is told. Sending an event consults that same set.
 */
#include "platform/host/page_channel/gtk/window_channel.hpp"

#include "platform/host/page_channel/gtk/ipc_protocol.hpp"

namespace varnel::host::gtk {
namespace {

gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
  const auto& channel = *static_cast<const WindowChannel*>(data);
  // FALSE leaves a message of another name unhandled; a refused call still ends in TRUE, because
  // the refusal is its answer.
  if (g_strcmp0(webkit_user_message_get_name(message), INVOKE_MESSAGE) != 0) return FALSE;
  std::optional<Error> error;
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (channel.shows_own_page(view)) {
    error = Error{"the window shows the host's own page"};
  } else if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssss)"))) {
    error = Error{"malformed call"};
  } else {
    const char* command = nullptr;
    const char* url = nullptr;
    const char* event = nullptr;
    const char* payload = nullptr;
    // "&s" borrows the strings from `parameters`, so nothing is freed here and they last only as
    // long as the message's variant.
    g_variant_get(parameters, "(&s&s&s&s)", &command, &url, &event, &payload);
    // A copy: a call that closes the window takes `channel` with it.
    auto call = channel.call;
    error = call({.command = command, .window_label = channel.label, .page_url = url, .event = event,
                  .payload = payload});
  }
  // Success replies (true, ""), a refusal (false, text). `channel` must not be used from here on.
  GVariant* answer = g_variant_new("(bs)", !error.has_value(), error ? error->text.c_str() : "");
  webkit_user_message_send_reply(message, webkit_user_message_new(INVOKE_MESSAGE, answer));
  return TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  // A new document has listened for nothing yet; one restored from the
  // back/forward cache tells again what it listens for, once told of this.
  static_cast<WindowChannel*>(data)->listened.clear();
  webkit_web_view_send_message_to_page(view, webkit_user_message_new(COMMITTED_MESSAGE, nullptr), nullptr, nullptr,
                                       nullptr);
}

} // namespace

void open_window_channel(WindowChannel& channel, WebKitWebView* view, SignalConnections& owner) {
  owner.connect(view, "user-message-received", G_CALLBACK(on_user_message), &channel);
  owner.connect(view, "load-changed", G_CALLBACK(on_load_changed), &channel);
}

void send_page_event(const WindowChannel& channel, WebKitWebView* view, std::string_view event,
                     std::string_view payload) {
  if (!channel.listened.contains(event)) return;
  // The views need not end in a null byte, which "s" relies on, so both are copied first.
  GVariant* parameters = g_variant_new("(ss)", std::string(event).c_str(), std::string(payload).c_str());
  webkit_web_view_send_message_to_page(view, webkit_user_message_new(EVENT_MESSAGE, parameters), nullptr, nullptr,
                                       nullptr);
}

} // namespace varnel::host::gtk
