/*
 * Turns page notifications, and the shell's own, into GNotifications sent through the application.
 * Each page notification has a record in a shared map, keyed by the engine's id, that holds the
 * WebKit object, its closed handler and a weak reference to the window. Activating the desktop
 * copy carries the id back to that record, and a close from the engine's side withdraws the copy
 * and drops the record. The application pointer must be set before notifications are sent or the
 * action is added.
 */
#include "platform/host/gtk/notifications.hpp"

#include <gtk/gtk.h>

namespace varnel::host::gtk {
namespace {

constexpr const char* ACTIVATE_ACTION = "page-notification";

// Id 7 gives "page-7". Sending and withdrawing must build the same string, or the withdrawal finds
// nothing.
std::string desktop_id(std::uint64_t id) { return "page-" + std::to_string(id); }

GObjectRef<GNotification> new_notification(const DesktopNotifications& notifications, const std::string& title,
                                            const std::string& body) {
  GObjectRef notification(g_notification_new(title.c_str()));
  if (!body.empty()) g_notification_set_body(notification.get(), body.c_str());
  GObjectRef icon(g_themed_icon_new(notifications.icon_name.c_str()));
  g_notification_set_icon(notification.get(), icon.get());
  return notification;
}

// Does nothing for an id without a record. The order matters: the handler is disconnected while
// the entry's reference still keeps the notification alive, and the weak reference is cleared
// before erase frees its memory, because GObject tracks it by address.
void forget(DesktopNotifications& notifications, std::uint64_t id) {
  auto found = notifications.shown.find(id);
  if (found == notifications.shown.end()) return;
  DesktopNotifications::Shown& entry = found->second;
  g_signal_handler_disconnect(entry.notification.get(), entry.closed_handler);
  g_weak_ref_clear(&entry.window);
  notifications.shown.erase(found);
}

void on_activate(GSimpleAction*, GVariant* parameter, gpointer data) {
  auto& notifications = *static_cast<DesktopNotifications*>(data);
  const std::uint64_t id = g_variant_get_uint64(parameter);
  auto found = notifications.shown.find(id);
  if (found == notifications.shown.end()) return;
  // g_weak_ref_get returns a strong reference, hence the unref, or null once the window is gone;
  // the page is told of the click either way.
  if (auto* window = static_cast<GtkWindow*>(g_weak_ref_get(&found->second.window))) {
    gtk_window_present(window);
    g_object_unref(window);
  }
  webkit_notification_clicked(found->second.notification.get());
}

void on_closed(WebKitNotification* notification, gpointer data) {
  auto& notifications = *static_cast<DesktopNotifications*>(data);
  const std::uint64_t id = webkit_notification_get_id(notification);
  g_application_withdraw_notification(G_APPLICATION(notifications.application), desktop_id(id).c_str());
  forget(notifications, id);
}

gboolean on_show_notification(WebKitWebView* view, WebKitNotification* notification, gpointer data) {
  auto& notifications = *static_cast<DesktopNotifications*>(data);
  const std::uint64_t id = webkit_notification_get_id(notification);
  const char* title = webkit_notification_get_title(notification);
  const char* body = webkit_notification_get_body(notification);
  GObjectRef shown = new_notification(notifications, title ? title : "", body ? body : "");
  const std::string action = std::string("app.") + ACTIVATE_ACTION;
  // The "t" target is a uint64, matching the parameter type the action is registered with and the
  // read in on_activate.
  g_notification_set_default_action_and_target(shown.get(), action.c_str(), "t", static_cast<guint64>(id));

  // An id shown again would otherwise leave its old handler connected and initialise a weak
  // reference that is still in use.
  forget(notifications, id);
  auto& entry = notifications.shown[id];
  entry.notification = share(notification);
  g_weak_ref_init(&entry.window, gtk_widget_get_root(GTK_WIDGET(view)));
  entry.closed_handler = g_signal_connect(notification, "closed", G_CALLBACK(on_closed), &notifications);

  g_application_send_notification(G_APPLICATION(notifications.application), desktop_id(id).c_str(), shown.get());
  // TRUE tells WebKit that the notification has been handled here.
  return TRUE;
}

} // namespace

DesktopNotifications::~DesktopNotifications() {
  while (!shown.empty()) forget(*this, shown.begin()->first);
}

void start_desktop_notifications(DesktopNotifications& notifications, SignalConnections& owner) {
  GObjectRef action(g_simple_action_new(ACTIVATE_ACTION, G_VARIANT_TYPE_UINT64));
  owner.connect(action.get(), "activate", G_CALLBACK(on_activate), &notifications);
  g_action_map_add_action(G_ACTION_MAP(notifications.application), G_ACTION(action.get()));
}

void show_page_notifications(DesktopNotifications& notifications, WebKitWebView* view, SignalConnections& owner) {
  owner.connect(view, "show-notification", G_CALLBACK(on_show_notification), &notifications);
}

void notify_desktop(DesktopNotifications& notifications, const std::string& id, const std::string& title,
                    const std::string& body) {
  GObjectRef notification = new_notification(notifications, title, body);
  g_application_send_notification(G_APPLICATION(notifications.application), id.c_str(), notification.get());
}

} // namespace varnel::host::gtk
