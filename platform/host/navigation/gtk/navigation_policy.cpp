#include "platform/host/navigation/gtk/navigation_policy.hpp"

#include "platform/host/navigation/navigation_route.hpp"

#include <utility>

namespace varnel::host::gtk {

namespace {

constexpr const char* STATE_KEY = "varnel-navigation-routes";

struct Routes {
  const ForeignLinkHook* open_foreign_link;
  // The view took a drop, and neither its navigation, nor a new document, nor
  // the user's next press or key has come since: a page that takes a drop
  // itself starts no navigation.
  bool dropped = false;
};

Routes* routes_of(gpointer view) { return static_cast<Routes*>(g_object_get_data(G_OBJECT(view), STATE_KEY)); }

// A navigation with no cause of its own right after a drop comes from it.
NavigationCause cause_of(WebKitNavigationAction* action, Routes& routes) {
  switch (webkit_navigation_action_get_navigation_type(action)) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return NavigationCause::link;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED: return NavigationCause::form;
    case WEBKIT_NAVIGATION_TYPE_OTHER: {
      if (webkit_navigation_action_is_user_gesture(action) || webkit_navigation_action_is_redirect(action)) break;
      if (std::exchange(routes.dropped, false)) return NavigationCause::drop;
      break;
    }
    default: break;
  }
  return NavigationCause::other;
}

// The engine asks about the navigations of every frame alike and does not say
// which frame one is for; once a load has started, stopping it would also
// stop the requests the page has under way. So a user's navigation that must
// not load is refused here, in whichever frame: a user's link or form to
// another site opens outside even from a frame of the page.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto& routes = *static_cast<Routes*>(data);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (!uri) return FALSE;
  const Navigation navigation{.url = uri,
                              .cause = cause_of(action, routes),
                              .user_gesture = bool(webkit_navigation_action_is_user_gesture(action)),
                              .redirect = bool(webkit_navigation_action_is_redirect(action))};
  const NavigationRoute route = route_navigation(navigation);
  if (route == NavigationRoute::load) return FALSE;
  if (route == NavigationRoute::outside) (*routes.open_foreign_link)(uri);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// WebKitGTK 2.50 loads whatever is dropped on a page that does not take the
// drop, and asks about that navigation as about a script's (no user gesture,
// no cause of its own). The view's drop target is the engine's own, so the
// host learns of a drop from the drop signal of every GTK drop target. It can
// go when the engine tells a drop's navigation apart.
gboolean on_any_drop(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  if (count == 0) return TRUE;
  GObject* target = static_cast<GObject*>(g_value_get_object(&values[0]));
  if (!GTK_IS_EVENT_CONTROLLER(target)) return TRUE;
  GtkWidget* widget = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(target));
  Routes* routes = widget && WEBKIT_IS_WEB_VIEW(widget) ? routes_of(widget) : nullptr;
  if (routes) routes->dropped = true;
  return TRUE; // stays for every later drop
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<Routes*>(data)->dropped = false;
}

// Only looks: the press or key goes on to the page.
gboolean on_input(GtkEventControllerLegacy*, GdkEvent* event, gpointer data) {
  const GdkEventType type = gdk_event_get_event_type(event);
  if (type == GDK_BUTTON_PRESS || type == GDK_KEY_PRESS) static_cast<Routes*>(data)->dropped = false;
  return FALSE;
}

void watch_drops() {
  static const bool watched = [] {
    gpointer drop_target = g_type_class_ref(GTK_TYPE_DROP_TARGET_ASYNC);
    g_signal_add_emission_hook(g_signal_lookup("drop", GTK_TYPE_DROP_TARGET_ASYNC), 0, on_any_drop, nullptr, nullptr);
    g_type_class_unref(drop_target);
    return true;
  }();
  (void)watched;
}

} // namespace

void route_user_navigations(WebKitWebView* view, const ForeignLinkHook& open_foreign_link, SignalConnections& owner) {
  watch_drops();
  auto* routes = new Routes();
  routes->open_foreign_link = &open_foreign_link;
  g_object_set_data_full(G_OBJECT(view), STATE_KEY, routes, [](gpointer data) { delete static_cast<Routes*>(data); });
  owner.connect(view, "decide-policy", G_CALLBACK(on_decide_policy), routes);
  owner.connect(view, "load-changed", G_CALLBACK(on_load_changed), routes);
  GtkEventController* input = gtk_event_controller_legacy_new();
  gtk_event_controller_set_propagation_phase(input, GTK_PHASE_CAPTURE);
  owner.connect(input, "event", G_CALLBACK(on_input), routes);
  gtk_widget_add_controller(GTK_WIDGET(view), input);
}

} // namespace varnel::host::gtk
