/*
 * Rewrites the engine's notifications on their way to the notification service so that they match
 * the shell's own, and raises a window when one is clicked. One bus filter sees both directions:
 * an outgoing Notify is replaced and its serial kept, the reply to that serial yields the
 * notification's id, and later signals for that id bring a token, a click or the closing. The sets
 * of serials and ids are guarded by the watch's mutex. The raise itself is handed over to the main
 * context.
 */
#include "platform/host/gtk/worker_notifications.hpp"

#include <cstring>
#include <utility>

namespace varnel::host::gtk {
namespace {

constexpr const char* SERVICE = "org.freedesktop.Notifications";
// The shell's own notifications carry a category (see notifications.cpp); the
// engine's never do.
constexpr const char* CATEGORY = "category";
constexpr const char* WORKER_CATEGORY = "im.received";

// The stored number is the enumerator's value plus one, which leaves 0 free to mean that nothing
// is known yet: a stored 1 gives the enumerator whose value is 0.
NotificationText text_of(const WorkerWatch& watch) {
  const int said = watch.service_text.load();
  // Escaped until the service has said: a stranger's link never shows.
  return said == 0 ? NotificationText::markup : static_cast<NotificationText>(said - 1);
}

bool has_hint(GVariant* hints, const char* name) {
  GVariant* value = g_variant_lookup_value(hints, name, nullptr);
  // The pointer is only compared with null after this, never followed.
  if (value) g_variant_unref(value);
  return value != nullptr;
}

// The engine's Notify arguments as GLib sends the shell's own (GLib 2.74): no
// app icon but the app's in "image-path", the default action alone, the
// engine's other hints but "resident", and the text shown as written.
GVariant* as_own(GVariant* body, const WorkerWatch& watch) {
  const char* app = nullptr;
  guint32 replaces = 0;
  const char* title = nullptr;
  const char* text = nullptr;
  GVariant* hints = nullptr;
  gint32 timeout = -1;
  // The body must already have this exact type, which the filter checks. The "&s" strings point
  // into the body and are valid only while it lives, whereas the hints are a new reference that is
  // released below. The null places skip the engine's icon and actions.
  g_variant_get(body, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, nullptr, &title, &text, nullptr, &hints, &timeout);

  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", "default");
  g_variant_builder_add(&actions, "s", "");
  GVariantBuilder own_hints;
  g_variant_builder_init(&own_hints, G_VARIANT_TYPE("a{sv}"));
  GVariantIter iter;
  g_variant_iter_init(&iter, hints);
  const char* key = nullptr;
  GVariant* value = nullptr;
  while (g_variant_iter_next(&iter, "{&sv}", &key, &value)) {
    // The engine's "image-path" is left out because the app's own is added after the loop, and the
    // key would otherwise appear twice.
    if (std::strcmp(key, "resident") != 0 && std::strcmp(key, "image-path") != 0) {
      g_variant_builder_add(&own_hints, "{sv}", key, value);
    }
    g_variant_unref(value);
  }
  g_variant_builder_add(&own_hints, "{sv}", CATEGORY, g_variant_new_string(WORKER_CATEGORY));
  g_variant_builder_add(&own_hints, "{sv}", "image-path", g_variant_new_string(watch.icon_name.c_str()));

  const NotificationText service = text_of(watch);
  // The builders are consumed here and need no clearing. The result is a floating reference, which
  // the message takes over when it is set as the body. Keeping the replaced id lets an update
  // still replace the earlier notification.
  GVariant* own = g_variant_new("(susssasa{sv}i)", app, replaces, "",
                                notification_text(title, NotificationText::plain).c_str(),
                                notification_text(text, service).c_str(), &actions, &own_hints, timeout);
  g_variant_unref(hints);
  return own;
}

// Holds the watch weakly, so a raise still waiting in the main context does not keep it alive.
struct Raise {
  std::weak_ptr<WorkerWatch> watch;
  std::string token;
};

gboolean raise_on_ui_thread(gpointer data) {
  auto* raise = static_cast<Raise*>(data);
  if (auto watch = raise->watch.lock()) {
    if (watch->raise) watch->raise(raise->token);
  }
  return G_SOURCE_REMOVE;
}

// Follows a notification by serial, then by id. If Notify left with serial 41 and the reply to 41
// says 7, then 41 leaves the calls and 7 enters the ids with an empty token. ActivationToken for 7
// fills it in, ActionInvoked for 7 with "default" queues a raise with that token, and
// NotificationClosed drops 7.
void seen_from_service(WorkerWatch& watch, const std::shared_ptr<WorkerWatch>& shared, GDBusMessage* message) {
  GVariant* body = g_dbus_message_get_body(message);
  if (!body) return;
  const GDBusMessageType type = g_dbus_message_get_message_type(message);
  std::lock_guard lock(watch.mutex);
  if (type == G_DBUS_MESSAGE_TYPE_METHOD_RETURN) {
    // Erasing doubles as the test: a reply to any call that was not rewritten removes nothing and
    // is ignored.
    if (watch.calls.erase(g_dbus_message_get_reply_serial(message)) == 0) return;
    if (!g_variant_is_of_type(body, G_VARIANT_TYPE("(u)"))) return;
    guint32 id = 0;
    g_variant_get(body, "(u)", &id);
    watch.ids[id];
    return;
  }
  if (type != G_DBUS_MESSAGE_TYPE_SIGNAL || g_strcmp0(g_dbus_message_get_interface(message), SERVICE) != 0) return;
  const char* member = g_dbus_message_get_member(message);
  guint32 id = 0;
  const char* text = nullptr;
  if (g_strcmp0(member, "ActivationToken") == 0 && g_variant_is_of_type(body, G_VARIANT_TYPE("(us)"))) {
    g_variant_get(body, "(u&s)", &id, &text);
    if (auto found = watch.ids.find(id); found != watch.ids.end()) {
      found->second = text;
    } else {
      // An id that came from no rewritten Notify has its token kept apart, so it cannot end up in
      // a worker notification's raise.
      watch.own_token = text;
    }
  } else if (g_strcmp0(member, "ActionInvoked") == 0 && g_variant_is_of_type(body, G_VARIANT_TYPE("(us)"))) {
    g_variant_get(body, "(u&s)", &id, &text);
    auto found = watch.ids.find(id);
    if (found == watch.ids.end() || std::strcmp(text, "default") != 0) return;
    // The token is copied now, so a NotificationClosed that follows at once cannot take it away
    // from the queued raise.
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, raise_on_ui_thread, new Raise{shared, found->second},
                               [](gpointer data) { delete static_cast<Raise*>(data); });
  } else if (g_strcmp0(member, "NotificationClosed") == 0 && g_variant_is_of_type(body, G_VARIANT_TYPE("(uu)"))) {
    guint32 reason = 0;
    g_variant_get(body, "(uu)", &id, &reason);
    watch.ids.erase(id);
  }
}

// Runs on the bus's own thread, for every message in and out.
GDBusMessage* filter(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data) {
  const auto& shared = *static_cast<std::shared_ptr<WorkerWatch>*>(data);
  WorkerWatch& watch = *shared;
  if (incoming) {
    seen_from_service(watch, shared, message);
    return message;
  }
  if (g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL ||
      g_strcmp0(g_dbus_message_get_interface(message), SERVICE) != 0 ||
      g_strcmp0(g_dbus_message_get_member(message), "Notify") != 0) {
    return message;
  }
  GVariant* body = g_dbus_message_get_body(message);
  if (!body || !g_variant_is_of_type(body, G_VARIANT_TYPE("(susssasa{sv}i)"))) return message;
  GVariant* hints = g_variant_get_child_value(body, 6);
  const bool own = has_hint(hints, CATEGORY);
  g_variant_unref(hints);
  if (own) return message;

  GError* error = nullptr;
  GDBusMessage* copy = g_dbus_message_copy(message, &error); // the one given is locked
  if (!copy) {
    g_error_free(error);
    return message;
  }
  g_dbus_message_set_body(copy, as_own(body, watch));
  {
    std::lock_guard lock(watch.mutex);
    // Recorded before the copy is returned for sending, so the reply cannot arrive ahead of its
    // serial.
    watch.calls.insert(g_dbus_message_get_serial(message));
  }
  // The filter owns the message it is given and passes on ownership of the one it returns, so a
  // replaced original is released here.
  g_object_unref(message);
  return copy;
}

} // namespace

WorkerNotifications::~WorkerNotifications() {
  // A raise already queued finds the callback empty and does nothing.
  if (watch_) watch_->raise = nullptr;
  // The filter may still be running on the bus's thread: its data goes when
  // the bus lets go of it.
  if (filter_) g_dbus_connection_remove_filter(bus_.get(), filter_);
}

void WorkerNotifications::start(GDBusConnection* bus, std::shared_ptr<WorkerWatch> watch) {
  bus_ = share(bus);
  watch_ = std::move(watch);
  // The filter gets its own shared pointer on the heap, which keeps the watch alive until the bus
  // frees it. It is copied from the member because the parameter has been moved from.
  filter_ = g_dbus_connection_add_filter(bus, filter, new std::shared_ptr<WorkerWatch>(watch_),
                                         [](gpointer data) { delete static_cast<std::shared_ptr<WorkerWatch>*>(data); });
}

} // namespace varnel::host::gtk
