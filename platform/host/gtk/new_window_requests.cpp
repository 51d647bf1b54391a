#include "platform/host/gtk/new_window_requests.hpp"

#include "platform/os/default_handler.hpp"
#include "shell/external_opener.hpp"

#include <nlohmann/json.hpp>

namespace varnel::host::gtk {

namespace {

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  const char* scheme = uri ? g_uri_peek_scheme(uri) : nullptr;
  if (g_strcmp0(scheme, "http") == 0 || g_strcmp0(scheme, "https") == 0) {
    // The same way as the foreign-link event, checks included.
    nlohmann::json payload = {{"url", uri}};
    open_external_url(payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                      os::open_with_default_handler);
  }
  return nullptr;
}

} // namespace

void refuse_new_windows(WebKitWebView* view) { g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr); }

} // namespace varnel::host::gtk
