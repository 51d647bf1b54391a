/*
 * Answers the engine's policy question for a navigation: one whose address is missing or rejected
 * by url::parse is ignored, and FALSE leaves any other decision to further handlers or the
 * engine's default.
 */
#include "platform/host/navigation/gtk/unparsable_links.hpp"

#include "platform/url/url.hpp"

namespace varnel::host::gtk {

namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  // A response decision is another type, which the cast below would not fit.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (uri && url::parse(uri)) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

} // namespace

void drop_unparsable_navigations(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

} // namespace varnel::host::gtk
