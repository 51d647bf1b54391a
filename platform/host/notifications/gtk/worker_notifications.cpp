#include "platform/host/notifications/gtk/worker_notifications.hpp"

#include <cstring>
#include <utility>

namespace varnel::host::gtk {
namespace {

constexpr const char* SERVICE = "org.freedesktop.Notifications";
constexpr const char* BUS = "org.freedesktop.DBus";
// The shell's own notifications carry a category (see notifications.cpp); the
// engine's never do.
constexpr const char* CATEGORY = "category";
constexpr const char* WORKER_CATEGORY = "im.received";

NotificationText text_of(const WorkerWatch& watch) {
  const int said = watch.service_text.load();
  // Escaped until the service has said: a stranger's link never shows.
  return said == 0 ? NotificationText::markup : static_cast<NotificationText>(said - 1);
}

bool has_hint(GVariant* hints, const char* name) {
  GVariant* value = g_variant_lookup_value(hints, name, nullptr);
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
    if (std::strcmp(key, "resident") != 0 && std::strcmp(key, "image-path") != 0) {
      g_variant_builder_add(&own_hints, "{sv}", key, value);
    }
    g_variant_unref(value);
  }
  g_variant_builder_add(&own_hints, "{sv}", CATEGORY, g_variant_new_string(WORKER_CATEGORY));
  g_variant_builder_add(&own_hints, "{sv}", "image-path", g_variant_new_string(watch.icon_name.c_str()));

  const NotificationText service = text_of(watch);
  GVariant* own = g_variant_new("(susssasa{sv}i)", app, replaces, "",
                                notification_text(title, NotificationText::plain).c_str(),
                                notification_text(text, service).c_str(), &actions, &own_hints, timeout);
  g_variant_unref(hints);
  return own;
}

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

bool from_owner(const WorkerWatch& watch, GDBusMessage* message) {
  const char* sender = g_dbus_message_get_sender(message);
  return !watch.owner.empty() && sender && watch.owner == sender;
}

void change_owner(WorkerWatch& watch, const char* owner) {
  if (watch.owner == owner) return;
  watch.owner = owner;
  watch.ids.clear();
  watch.own_ids.clear();
  watch.own_token.clear();
}

// A reply: the bus's answer to who owns the service, or the service's to a
// Notify call, which gives the notification's id. An error leaves nothing.
void answered(WorkerWatch& watch, GDBusMessage* message) {
  const guint32 serial = g_dbus_message_get_reply_serial(message);
  const bool returned = g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_RETURN;
  GVariant* body = g_dbus_message_get_body(message);
  if (watch.owner_questions.erase(serial) > 0) {
    const bool named = returned && body && g_variant_is_of_type(body, G_VARIANT_TYPE("(s)"));
    const char* owner = "";
    if (named) g_variant_get(body, "(&s)", &owner);
    change_owner(watch, owner);
    return;
  }
  const bool engines = watch.calls.erase(serial) > 0;
  const bool own = watch.own_calls.erase(serial) > 0;
  if (!engines && !own) return;
  if (!returned || !body || !g_variant_is_of_type(body, G_VARIANT_TYPE("(u)"))) return;
  if (!from_owner(watch, message)) return; // from one that has gone
  guint32 id = 0;
  g_variant_get(body, "(u)", &id);
  if (engines) {
    watch.ids[id];
  } else {
    watch.own_ids.insert(id);
  }
}

void seen_from_service(WorkerWatch& watch, const std::shared_ptr<WorkerWatch>& shared, GDBusMessage* message) {
  const GDBusMessageType type = g_dbus_message_get_message_type(message);
  std::lock_guard lock(watch.mutex);
  if (type == G_DBUS_MESSAGE_TYPE_METHOD_RETURN || type == G_DBUS_MESSAGE_TYPE_ERROR) return answered(watch, message);
  GVariant* body = g_dbus_message_get_body(message);
  if (type != G_DBUS_MESSAGE_TYPE_SIGNAL || !body) return;
  const char* member = g_dbus_message_get_member(message);
  // The bus itself is the only sender that cannot be someone else.
  if (g_strcmp0(g_dbus_message_get_sender(message), BUS) == 0 && g_strcmp0(member, "NameOwnerChanged") == 0 &&
      g_strcmp0(g_dbus_message_get_interface(message), BUS) == 0 &&
      g_variant_is_of_type(body, G_VARIANT_TYPE("(sss)"))) {
    const char* name = nullptr;
    const char* owner = nullptr;
    g_variant_get(body, "(&s&s&s)", &name, nullptr, &owner);
    if (std::strcmp(name, SERVICE) == 0) change_owner(watch, owner);
    return;
  }
  // Any client may send this one a signal that names the service's interface.
  if (g_strcmp0(g_dbus_message_get_interface(message), SERVICE) != 0 || !from_owner(watch, message)) return;
  guint32 id = 0;
  const char* text = nullptr;
  if (g_strcmp0(member, "ActivationToken") == 0 && g_variant_is_of_type(body, G_VARIANT_TYPE("(us)"))) {
    g_variant_get(body, "(u&s)", &id, &text);
    if (auto found = watch.ids.find(id); found != watch.ids.end()) {
      found->second = text;
    } else if (watch.own_ids.contains(id)) {
      watch.own_token = text;
    }
  } else if (g_strcmp0(member, "ActionInvoked") == 0 && g_variant_is_of_type(body, G_VARIANT_TYPE("(us)"))) {
    g_variant_get(body, "(u&s)", &id, &text);
    auto found = watch.ids.find(id);
    if (found == watch.ids.end() || std::strcmp(text, "default") != 0) return;
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, raise_on_ui_thread, new Raise{shared, found->second},
                               [](gpointer data) { delete static_cast<Raise*>(data); });
  } else if (g_strcmp0(member, "NotificationClosed") == 0 && g_variant_is_of_type(body, G_VARIANT_TYPE("(uu)"))) {
    guint32 reason = 0;
    g_variant_get(body, "(uu)", &id, &reason);
    watch.ids.erase(id);
    watch.own_ids.erase(id);
  }
}

bool is_call(GDBusMessage* message, const char* interface, const char* member) {
  return g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL &&
         g_strcmp0(g_dbus_message_get_interface(message), interface) == 0 &&
         g_strcmp0(g_dbus_message_get_member(message), member) == 0;
}

// The bus's answer to this is the owner at that point of the stream of
// messages; the changes after it come as NameOwnerChanged.
bool asks_for_owner(GDBusMessage* message) {
  if (!is_call(message, BUS, "GetNameOwner")) return false;
  GVariant* body = g_dbus_message_get_body(message);
  if (!body || !g_variant_is_of_type(body, G_VARIANT_TYPE("(s)"))) return false;
  const char* name = nullptr;
  g_variant_get(body, "(&s)", &name);
  return std::strcmp(name, SERVICE) == 0;
}

// Runs on the bus's own thread, for every message in and out.
GDBusMessage* filter(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data) {
  const auto& shared = *static_cast<std::shared_ptr<WorkerWatch>*>(data);
  WorkerWatch& watch = *shared;
  if (incoming) {
    seen_from_service(watch, shared, message);
    return message;
  }
  if (asks_for_owner(message)) {
    std::lock_guard lock(watch.mutex);
    watch.owner_questions.insert(g_dbus_message_get_serial(message));
    return message;
  }
  if (!is_call(message, SERVICE, "Notify")) return message;
  GVariant* body = g_dbus_message_get_body(message);
  if (!body || !g_variant_is_of_type(body, G_VARIANT_TYPE("(susssasa{sv}i)"))) return message;
  GVariant* hints = g_variant_get_child_value(body, 6);
  const bool own = has_hint(hints, CATEGORY);
  g_variant_unref(hints);
  if (own) {
    std::lock_guard lock(watch.mutex);
    watch.own_calls.insert(g_dbus_message_get_serial(message));
    return message;
  }

  GError* error = nullptr;
  GDBusMessage* copy = g_dbus_message_copy(message, &error); // the one given is locked
  if (!copy) {
    g_error_free(error);
    return message;
  }
  g_dbus_message_set_body(copy, as_own(body, watch));
  {
    std::lock_guard lock(watch.mutex);
    watch.calls.insert(g_dbus_message_get_serial(message));
  }
  g_object_unref(message);
  return copy;
}

} // namespace

WorkerNotifications::~WorkerNotifications() {
  if (watch_) watch_->raise = nullptr;
  if (owner_watch_) g_bus_unwatch_name(owner_watch_);
  // The filter may still be running on the bus's thread: its data goes when
  // the bus lets go of it.
  if (filter_) g_dbus_connection_remove_filter(bus_.get(), filter_);
}

void WorkerNotifications::start(GDBusConnection* bus, std::shared_ptr<WorkerWatch> watch) {
  bus_ = share(bus);
  watch_ = std::move(watch);
  filter_ = g_dbus_connection_add_filter(bus, filter, new std::shared_ptr<WorkerWatch>(watch_),
                                         [](gpointer data) { delete static_cast<std::shared_ptr<WorkerWatch>*>(data); });
  // Only for the bus's messages about the owner, which the filter sees: GLib
  // asks the bus who owns the name and subscribes to its changes. Its own
  // callbacks would come later, on the UI thread, out of step with the
  // service's messages.
  owner_watch_ = g_bus_watch_name_on_connection(bus, SERVICE, G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr, nullptr,
                                                nullptr, nullptr);
}

} // namespace varnel::host::gtk
