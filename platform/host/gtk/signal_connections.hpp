// Signal handlers whose data belongs to a C++ object. The object keeps its
// handlers here, and they are all disconnected when it goes, from every
// instance still alive: no handler can run on its freed memory afterwards.
// For data that is itself a GObject, g_signal_connect_object does the same.
#pragma once

#include <glib-object.h>

#include <memory>
#include <vector>

namespace varnel::host::gtk {

class SignalConnections {
 public:
  SignalConnections() = default;
  ~SignalConnections() { disconnect_all(); }

  SignalConnections(const SignalConnections&) = delete;
  SignalConnections& operator=(const SignalConnections&) = delete;

  void connect(gpointer instance, const char* signal, GCallback handler, gpointer data) {
    auto connection = std::make_unique<Connection>();
    g_weak_ref_init(&connection->instance, instance);
    connection->id = g_signal_connect(instance, signal, handler, data);
    connections_.push_back(std::move(connection));
  }

  void disconnect_all() {
    for (auto& connection : connections_) {
      if (GObject* instance = static_cast<GObject*>(g_weak_ref_get(&connection->instance))) {
        if (g_signal_handler_is_connected(instance, connection->id)) {
          g_signal_handler_disconnect(instance, connection->id);
        }
        g_object_unref(instance);
      }
      g_weak_ref_clear(&connection->instance);
    }
    connections_.clear();
  }

 private:
  // Apart on the heap: a GWeakRef must not move once it is set.
  struct Connection {
    GWeakRef instance;
    gulong id = 0;
  };
  std::vector<std::unique_ptr<Connection>> connections_;
};

} // namespace varnel::host::gtk
