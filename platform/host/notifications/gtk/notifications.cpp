/*
 * Sends page and shell notifications through GApplication once it is known how the desktop's
 * service reads their text. Start-up either settles that at once for a portal or runs a chain of
 * asynchronous calls: session bus, capabilities, then the owner of org.gtk.Notifications. Until
 * the chain settles, send() queues; afterwards it delivers directly. Page notifications also get a
 * record in `shown`, which ties the engine's object to its window and lives until the "closed"
 * signal, a new notification with the same id or the destructor removes it. The callbacks share
 * one DesktopNotifications, and cancelling `asking` keeps late replies away from it.
 */
#include "platform/host/notifications/gtk/notifications.hpp"

#include "platform/host/windows/gtk/window_raise.hpp"
#include "platform/os/error_report.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace varnel::host::gtk {
namespace {

constexpr const char* ACTIVATE_ACTION = "page-notification";
constexpr const char* PAGE_CATEGORY = "im.received";

// Showing and withdrawing must build the same id: the engine's 7 is "page-7" in both, or the
// desktop would keep a closed notification.
std::string desktop_id(std::uint64_t id) { return "page-" + std::to_string(id); }

// Needs service_text to hold a value, since it is read unchecked: send() tests it first and
// settle() sets it first.
void deliver(DesktopNotifications& notifications, const DesktopNotifications::Waiting& sent) {
  // The summary is plain text to every service; only the body may be read as markup.
  const NotificationText service = *notifications.service_text;
  GObjectRef notification(g_notification_new(notification_text(sent.title, NotificationText::plain).c_str()));
  if (!sent.body.empty()) g_notification_set_body(notification.get(), notification_text(sent.body, service).c_str());
  GObjectRef icon(g_themed_icon_new(notifications.icon_name.c_str()));
  g_notification_set_icon(notification.get(), icon.get());
  // The worker filter takes a Notify call without a category hint for the engine's own and
  // rewrites it, so the category has to be set here.
  g_notification_set_category(notification.get(), sent.category.c_str());
  if (sent.page) {
    const std::string action = std::string("app.") + ACTIVATE_ACTION;
    // The "t" target is a 64-bit unsigned integer, the parameter type the action is created with;
    // on_activate reads it back as the id.
    g_notification_set_default_action_and_target(notification.get(), action.c_str(), "t",
                                                 static_cast<guint64>(*sent.page));
  }
  if (sent.button) {
    g_notification_add_button_with_target(notification.get(), sent.button->label.c_str(),
                                          sent.button->action.c_str(), "s", sent.button->target.c_str());
  }
  g_application_send_notification(G_APPLICATION(notifications.application), sent.id.c_str(), notification.get());
}

// While the service's reading is unknown, the queue holds one entry for each id: a later one drops
// the earlier and goes to the end.
void send(DesktopNotifications& notifications, DesktopNotifications::Waiting sent) {
  if (notifications.service_text) {
    deliver(notifications, sent);
    return;
  }
  auto& waiting = notifications.waiting;
  std::erase_if(waiting, [&](const auto& w) { return w.id == sent.id; }); // replaced
  waiting.push_back(std::move(sent));
}

void settle(DesktopNotifications& notifications, NotificationText service) {
  notifications.service_text = service;
  // The queue is emptied before the first delivery, and its entries go out in the order they were
  // queued.
  for (const auto& sent : std::exchange(notifications.waiting, {})) deliver(notifications, sent);
}

// GLib hands notifications to the desktop portal inside a sandbox, to
// org.gtk.Notifications where that is owned (GNOME), and else to
// org.freedesktop.Notifications; this follows the same order (GLib 2.74).
// The first two take the body as plain text; only the last may read markup.
bool glib_uses_portal() {
  const char* use_portal = std::getenv("GTK_USE_PORTAL");
  return g_file_test("/.flatpak-info", G_FILE_TEST_EXISTS) || (use_portal && std::strcmp(use_portal, "1") == 0);
}

NotificationText markup_if(bool markup) { return markup ? NotificationText::markup : NotificationText::plain; }

void on_gtk_service(GObject* bus, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    g_error_free(error);
    return; // `data` is gone
  }
  auto& notifications = *static_cast<DesktopNotifications*>(data);
  // Stays FALSE when the call fails, so an error counts as nobody owning the name and the
  // freedesktop service's reading is used.
  gboolean owned = FALSE;
  if (reply) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  } else {
    g_error_free(error);
  }
  // The stored number is the enum value plus one, with 0 for not yet answered. on_capabilities
  // stores it before it makes this call, so it is at least 1 here and taking one off gives the
  // enum value back.
  const int freedesktop = notifications.workers.watch()->service_text.load();
  settle(notifications, owned ? NotificationText::plain : static_cast<NotificationText>(freedesktop - 1));
}

// The engine sends a worker's notifications to org.freedesktop.Notifications
// whichever service GLib uses, so that one is asked in any case.
void on_capabilities(GObject* bus, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    g_error_free(error);
    return;
  }
  auto& notifications = *static_cast<DesktopNotifications*>(data);
  // Escaped text is the safe side when the service does not say: at worst
  // the user sees "&lt;", never a stranger's link.
  bool markup = true;
  if (reply) {
    GVariant* capabilities = g_variant_get_child_value(reply, 0);
    gsize count = 0;
    const char** names = g_variant_get_strv(capabilities, &count);
    markup = std::any_of(names, names + count, [](const char* name) { return std::strcmp(name, "body-markup") == 0; });
    // Only the array is freed: the strings belong to `capabilities`, which therefore has to
    // outlast the search above.
    g_free(names);
    g_variant_unref(capabilities);
    g_variant_unref(reply);
  } else {
    write_error_line("notification service capabilities", error->message);
    g_error_free(error);
  }
  // Stored before the next question goes out, because on_gtk_service reads it back. The worker
  // filter reads it too, from the bus's thread.
  notifications.workers.watch()->service_text = static_cast<int>(markup_if(markup)) + 1;
  g_dbus_connection_call(G_DBUS_CONNECTION(bus), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", "org.gtk.Notifications"),
                         G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, notifications.asking.get(), on_gtk_service,
                         &notifications);
}

void raise_worker_window(DesktopNotifications& notifications, const std::string& token) {
  // Both an unset hook and a hook that returns no window leave everything where it is.
  GtkWindow* window = notifications.worker_window ? notifications.worker_window() : nullptr;
  if (!window) return;
  raise_window_with_token(window, token);
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    g_error_free(error);
    return;
  }
  auto& notifications = *static_cast<DesktopNotifications*>(data);
  if (!bus) {
    write_error_line("notification service", error->message);
    g_error_free(error);
    // Without a bus nobody can be asked, so the queue is released with escaped bodies instead of
    // waiting for the whole run.
    settle(notifications, NotificationText::markup);
    return;
  }
  auto watch = std::make_shared<WorkerWatch>(notifications.icon_name);
  // Set before start() installs the filter, whose thread may see messages at once. The reference
  // to `notifications` stays valid because the destructor of `workers` clears this hook.
  watch->raise = [&notifications](const std::string& token) { raise_worker_window(notifications, token); };
  notifications.workers.start(bus, std::move(watch));
  g_dbus_connection_call(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                         "org.freedesktop.Notifications", "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, notifications.asking.get(), on_capabilities, &notifications);
  g_object_unref(bus);
}

// Drops both traces of a page notification, the queued entry and the record; an unknown id is
// harmless. Entries of the shell's own have no page id, so they never match.
void forget(DesktopNotifications& notifications, std::uint64_t id) {
  std::erase_if(notifications.waiting, [id](const auto& w) { return w.page == id; });
  auto found = notifications.shown.find(id);
  if (found == notifications.shown.end()) return;
  DesktopNotifications::Shown& entry = found->second;
  g_signal_handler_disconnect(entry.notification.get(), entry.closed_handler);
  // GLib keeps the address of a set weak reference, so it has to be cleared before erase frees the
  // record's memory.
  g_weak_ref_clear(&entry.window);
  notifications.shown.erase(found);
}

// The engine tells the page, and on_closed takes it off the desktop and lets
// go of its record.
void close_page_notification(WebKitNotification* notification) {
  GObjectRef held = share(notification); // its record goes during the call
  webkit_notification_close(held.get());
}

void on_activate(GSimpleAction*, GVariant* parameter, gpointer data) {
  auto& notifications = *static_cast<DesktopNotifications*>(data);
  const std::uint64_t id = g_variant_get_uint64(parameter);
  auto found = notifications.shown.find(id);
  // The desktop may still activate a notification whose record is gone; such a click does nothing.
  if (found == notifications.shown.end()) return;
  std::string token;
  // There is no watch when start-up took the portal path, and the token then stays empty.
  // Otherwise the bus's thread writes the token, hence the lock, and the exchange lets it serve
  // one activation only.
  if (WorkerWatch* watch = notifications.workers.watch()) {
    std::lock_guard lock(watch->mutex);
    token = std::exchange(watch->own_token, {});
  }
  // Yields a strong reference, released below, or null once the window is gone; the page is told
  // of the click in either case.
  if (auto* window = static_cast<GtkWindow*>(g_weak_ref_get(&found->second.window))) {
    raise_window_with_token(window, token);
    g_object_unref(window);
  }
  webkit_notification_clicked(found->second.notification.get());
  // A click ends a notification, as the desktop's own service does.
  close_page_notification(found->second.notification.get());
}

// Withdraws from the desktop first, then drops the record, which also disconnects this very
// handler.
void on_closed(WebKitNotification* notification, gpointer data) {
  auto& notifications = *static_cast<DesktopNotifications*>(data);
  const std::uint64_t id = webkit_notification_get_id(notification);
  g_application_withdraw_notification(G_APPLICATION(notifications.application), desktop_id(id).c_str());
  forget(notifications, id);
}

gboolean on_show_notification(WebKitWebView* view, WebKitNotification* notification, gpointer data) {
  auto& notifications = *static_cast<DesktopNotifications*>(data);
  // The engine decides from what its web process was told at its start.
  if (notifications.may_notify && !notifications.may_notify(view)) {
    webkit_notification_close(notification);
    return TRUE;
  }
  const std::uint64_t id = webkit_notification_get_id(notification);
  const char* title = webkit_notification_get_title(notification);
  const char* body = webkit_notification_get_body(notification);

  // An id shown again must lose its old record first: otherwise the old handler would stay
  // connected and the weak reference would be initialised twice.
  forget(notifications, id);
  auto& entry = notifications.shown[id];
  entry.notification = share(notification);
  // Initialised in place, in a map node that does not move when other records come or go.
  g_weak_ref_init(&entry.window, gtk_widget_get_root(GTK_WIDGET(view)));
  entry.closed_handler = g_signal_connect(notification, "closed", G_CALLBACK(on_closed), &notifications);
  entry.order = ++notifications.shown_count;

  send(notifications, {desktop_id(id), title ? title : "", body ? body : "", PAGE_CATEGORY, id, std::nullopt});
  // A call adds at most one record, so closing one is enough: the 51st notification closes the
  // record with the lowest order, and on_closed brings the count back to 50.
  if (notifications.shown.size() > PAGE_NOTIFICATIONS_KEPT) {
    auto oldest = std::ranges::min_element(notifications.shown, {}, [](const auto& s) { return s.second.order; });
    close_page_notification(oldest->second.notification.get());
  }
  return TRUE;
}

} // namespace

DesktopNotifications::~DesktopNotifications() {
  // Pending replies then finish with the cancelled error, on which the callbacks return before
  // they touch this object.
  if (asking) g_cancellable_cancel(asking.get());
  while (!shown.empty()) forget(*this, shown.begin()->first);
}

void start_desktop_notifications(DesktopNotifications& notifications, SignalConnections& owner) {
  GObjectRef action(g_simple_action_new(ACTIVATE_ACTION, G_VARIANT_TYPE_UINT64));
  owner.connect(action.get(), "activate", G_CALLBACK(on_activate), &notifications);
  g_action_map_add_action(G_ACTION_MAP(notifications.application), G_ACTION(action.get()));

  // Inside a sandbox the engine and GLib both go through the portal, which
  // takes plain text; nothing here can see the engine's calls there.
  if (glib_uses_portal()) {
    settle(notifications, NotificationText::plain);
    return;
  }
  // One cancellable serves all three requests of the chain, so a single cancel stops it at
  // whichever step it has reached.
  notifications.asking = GObjectRef(g_cancellable_new());
  g_bus_get(G_BUS_TYPE_SESSION, notifications.asking.get(), on_bus, &notifications);
}

void show_page_notifications(DesktopNotifications& notifications, WebKitWebView* view, SignalConnections& owner) {
  owner.connect(view, "show-notification", G_CALLBACK(on_show_notification), &notifications);
}

void notify_desktop(DesktopNotifications& notifications, const std::string& id, const std::string& category,
                    const std::string& title, const std::string& body, std::optional<NotificationButton> button) {
  // Without a page id no default action is set, so GLib activates the application itself when the
  // notification is clicked.
  send(notifications, {id, title, body, category, std::nullopt, std::move(button)});
}

void withdraw_desktop_notification(DesktopNotifications& notifications, const std::string& id) {
  // Taken out of the queue as well, or settle() would still show it after it was withdrawn.
  std::erase_if(notifications.waiting, [&id](const auto& w) { return w.id == id; });
  g_application_withdraw_notification(G_APPLICATION(notifications.application), id.c_str());
}

} // namespace varnel::host::gtk
