#include "platform/host/gtk/new_window_requests.hpp"

#include "platform/os/default_handler.hpp"
#include "shell/external_opener.hpp"

#include <nlohmann/json.hpp>

namespace varnel::host::gtk {

namespace {

// Hands a web address the engine would have opened in a new window to the
// default handler, the same way as the foreign-link event, checks included.
void hand_out(WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  const char* scheme = uri ? g_uri_peek_scheme(uri) : nullptr;
  if (g_strcmp0(scheme, "http") == 0 || g_strcmp0(scheme, "https") == 0) {
    // The same way as the foreign-link event, checks included.
    nlohmann::json payload = {{"url", uri}};
    open_external_url(payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                      os::open_with_default_handler);
  }
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
  hand_out(action);
  return nullptr;
}

// WebKitGTK 2.50 loads a middle-clicked link in place: the page sees only an
// auxclick, so the bridge never routes it. A middle click asks for a new
// window, so it is treated as one.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
      webkit_navigation_action_get_mouse_button(action) != GDK_BUTTON_MIDDLE) {
    return FALSE;
  }
  hand_out(action);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

} // namespace

void refuse_new_windows(WebKitWebView* view) {
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

} // namespace varnel::host::gtk
