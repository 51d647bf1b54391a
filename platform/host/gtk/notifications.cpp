#include "platform/host/gtk/notifications.hpp"

#include <gtk/gtk.h>

namespace varnel::host::gtk {
namespace {

constexpr const char* ACTIVATE_ACTION = "page-notification";

std::string desktop_id(std::uint64_t id) { return "page-" + std::to_string(id); }

GNotification* new_notification(const DesktopNotifications& notifications, const std::string& title,
                                 const std::string& body) {
  GNotification* notification = g_notification_new(title.c_str());
  if (!body.empty()) g_notification_set_body(notification, body.c_str());
  GIcon* icon = g_themed_icon_new(notifications.icon_name.c_str());
  g_notification_set_icon(notification, icon);
  g_object_unref(icon);
  return notification;
}

void forget(DesktopNotifications& notifications, std::uint64_t id) {
  auto found = notifications.shown.find(id);
  if (found == notifications.shown.end()) return;
  g_weak_ref_clear(&found->second.window);
  g_object_unref(found->second.notification);
  notifications.shown.erase(found);
}

void on_activate(GSimpleAction*, GVariant* parameter, gpointer data) {
  auto& notifications = *static_cast<DesktopNotifications*>(data);
  const std::uint64_t id = g_variant_get_uint64(parameter);
  auto found = notifications.shown.find(id);
  if (found == notifications.shown.end()) return;
  if (auto* window = static_cast<GtkWindow*>(g_weak_ref_get(&found->second.window))) {
    gtk_window_present(window);
    g_object_unref(window);
  }
  webkit_notification_clicked(found->second.notification);
}

void on_closed(WebKitNotification* notification, gpointer data) {
  auto& notifications = *static_cast<DesktopNotifications*>(data);
  const std::uint64_t id = webkit_notification_get_id(notification);
  g_signal_handlers_disconnect_by_data(notification, data);
  g_application_withdraw_notification(G_APPLICATION(notifications.application), desktop_id(id).c_str());
  forget(notifications, id);
}

gboolean on_show_notification(WebKitWebView* view, WebKitNotification* notification, gpointer data) {
  auto& notifications = *static_cast<DesktopNotifications*>(data);
  const std::uint64_t id = webkit_notification_get_id(notification);
  const char* title = webkit_notification_get_title(notification);
  const char* body = webkit_notification_get_body(notification);
  GNotification* shown = new_notification(notifications, title ? title : "", body ? body : "");
  const std::string action = std::string("app.") + ACTIVATE_ACTION;
  g_notification_set_default_action_and_target(shown, action.c_str(), "t", static_cast<guint64>(id));

  forget(notifications, id);
  auto& entry = notifications.shown[id];
  entry.notification = WEBKIT_NOTIFICATION(g_object_ref(notification));
  g_weak_ref_init(&entry.window, gtk_widget_get_root(GTK_WIDGET(view)));
  g_signal_connect(notification, "closed", G_CALLBACK(on_closed), &notifications);

  g_application_send_notification(G_APPLICATION(notifications.application), desktop_id(id).c_str(), shown);
  g_object_unref(shown);
  return TRUE;
}

} // namespace

void start_desktop_notifications(DesktopNotifications& notifications) {
  GSimpleAction* action = g_simple_action_new(ACTIVATE_ACTION, G_VARIANT_TYPE_UINT64);
  g_signal_connect(action, "activate", G_CALLBACK(on_activate), &notifications);
  g_action_map_add_action(G_ACTION_MAP(notifications.application), G_ACTION(action));
  g_object_unref(action);
}

void show_page_notifications(DesktopNotifications& notifications, WebKitWebView* view) {
  g_signal_connect(view, "show-notification", G_CALLBACK(on_show_notification), &notifications);
}

void notify_desktop(DesktopNotifications& notifications, const std::string& id, const std::string& title,
                    const std::string& body) {
  GNotification* notification = new_notification(notifications, title, body);
  g_application_send_notification(G_APPLICATION(notifications.application), id.c_str(), notification);
  g_object_unref(notification);
}

} // namespace varnel::host::gtk
