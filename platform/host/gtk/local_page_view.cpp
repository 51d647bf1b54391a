/*
 * Loads substitute HTML into a web view and keeps, in a state object attached to that view,
 * whether the page last committed was that HTML.
 */
#include "platform/host/gtk/local_page_view.hpp"

#include <utility>

namespace varnel::host::gtk {

namespace {

constexpr char KEY[] = "varnel-local-page";

struct LocalPageState {
  bool loading = false; // the next commit is the local page's
  bool shown = false;
};

void on_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* state = static_cast<LocalPageState*>(data);
  // Clears the flag as it is read, so it covers one commit: the local page's commit sets shown to
  // true, and an ordinary one after it sets shown to false.
  state->shown = std::exchange(state->loading, false);
}

} // namespace

void show_local_page(WebKitWebView* view, const std::string& html, const char* address) {
  auto* state = static_cast<LocalPageState*>(g_object_get_data(G_OBJECT(view), KEY));
  if (!state) {
    state = new LocalPageState;
    g_object_set_data_full(G_OBJECT(view), KEY, state, [](gpointer data) { delete static_cast<LocalPageState*>(data); });
    // Connected only when the state is first made, so repeated calls share one handler.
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
