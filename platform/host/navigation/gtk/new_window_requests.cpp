#include "platform/host/navigation/gtk/new_window_requests.hpp"

namespace varnel::host::gtk {

namespace {

// Hands an address the engine would have opened in a new window to the layer
// above, whose external opener decides by scheme: a mail link opens as it
// would from the page, a file or script link goes nowhere. A blank window,
// which the page would have written into, has no address to hand out.
void hand_out(WebKitNavigationAction* action, gpointer hook) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (uri && *uri && g_strcmp0(uri, "about:blank") != 0) (*static_cast<const ForeignLinkHook*>(hook))(uri);
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer hook) {
  hand_out(action, hook);
  return nullptr;
}

// WebKitGTK 2.50 loads a middle-clicked link in place: the page sees only an
// auxclick, so the bridge never routes it. A middle click asks for a new
// window, so it is treated as one.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer hook) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
      webkit_navigation_action_get_mouse_button(action) != GDK_BUTTON_MIDDLE) {
    return FALSE;
  }
  hand_out(action, hook);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

} // namespace

void refuse_new_windows(WebKitWebView* view, const ForeignLinkHook& open_foreign_link, SignalConnections& owner) {
  auto* hook = const_cast<ForeignLinkHook*>(&open_foreign_link);
  owner.connect(view, "create", G_CALLBACK(on_create), hook);
  owner.connect(view, "decide-policy", G_CALLBACK(on_decide_policy), hook);
}

} // namespace varnel::host::gtk
