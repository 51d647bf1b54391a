#include "platform/host/pages/gtk/local_page_view.hpp"

#include <utility>

namespace varnel::host::gtk {

namespace {

constexpr char KEY[] = "varnel-local-page";

struct LocalPageState {
  bool loading = false; // the next commit is the local page's
  bool shown = false;
};

// A local page has no HTTP status. Checked as well as the pending flag: a
// load that cut the local page short must not commit as one.
bool has_http_status(WebKitWebView* view) {
  WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
  WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
  return response && webkit_uri_response_get_status_code(response) != 0;
}

void on_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* state = static_cast<LocalPageState*>(data);
  state->shown = std::exchange(state->loading, false) && !has_http_status(view);
}

} // namespace

void show_local_page(WebKitWebView* view, const std::string& html, const char* address) {
  auto* state = static_cast<LocalPageState*>(g_object_get_data(G_OBJECT(view), KEY));
  if (!state) {
    state = new LocalPageState;
    g_object_set_data_full(G_OBJECT(view), KEY, state, [](gpointer data) { delete static_cast<LocalPageState*>(data); });
    g_signal_connect(view, "load-changed", G_CALLBACK(on_changed), state);
  }
  state->loading = true;
  webkit_web_view_load_alternate_html(view, html.c_str(), address, nullptr);
}

bool shows_local_page(WebKitWebView* view) {
  auto* state = static_cast<LocalPageState*>(g_object_get_data(G_OBJECT(view), KEY));
  return state && state->shown;
}

} // namespace varnel::host::gtk
