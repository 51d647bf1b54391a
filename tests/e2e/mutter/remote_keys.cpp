// Keys for the e2e tests under headless mutter, which has no input devices:
// a session of its remote-desktop interface on the session bus, which types
// into the focused window as a keyboard would. Mutter ends the session when
// its caller leaves the bus, so this program holds it, driven by lines on
// standard input, each answered by "ok" once mutter has taken the key (the
// first "ok" once the keyboard is on the seat):
//   press KEYSYM | release KEYSYM   by its name ("Return", "Control_L", "a")
#include <gio/gio.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace {

constexpr const char* SERVICE = "org.gnome.Mutter.RemoteDesktop";

GVariant* call(GDBusConnection* bus, const char* path, const char* interface, const char* method,
               GVariant* arguments) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, SERVICE, path, interface, method, arguments, nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (!reply) {
    std::cerr << "remote-keys: " << method << ": " << error->message << '\n';
    g_error_free(error);
    std::exit(1);
  }
  return reply;
}

} // namespace

int main() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    std::cerr << "remote-keys: " << error->message << '\n';
    return 1;
  }
  GVariant* created =
      call(bus, "/org/gnome/Mutter/RemoteDesktop", SERVICE, "CreateSession", nullptr);
  const char* path = nullptr;
  g_variant_get(created, "(&o)", &path);
  const std::string session = path;
  g_variant_unref(created);
  constexpr const char* SESSION = "org.gnome.Mutter.RemoteDesktop.Session";
  g_variant_unref(call(bus, session.c_str(), SESSION, "Start", nullptr));
  // Mutter puts the keyboard on its seat with the first key, and a client
  // that binds it then has missed that key: a Shift pressed and let go puts
  // it there before any client needs it.
  for (bool pressed : {true, false}) {
    g_variant_unref(call(bus, session.c_str(), SESSION, "NotifyKeyboardKeysym",
                         g_variant_new("(ub)", XKB_KEY_Shift_L, pressed)));
  }
  std::cout << "ok" << std::endl;

  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string action;
    std::string name;
    words >> action >> name;
    const xkb_keysym_t keysym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
    if ((action != "press" && action != "release") || keysym == XKB_KEY_NoSymbol) {
      std::cerr << "remote-keys: cannot do \"" << line << "\"\n";
      return 2;
    }
    g_variant_unref(call(bus, session.c_str(), SESSION, "NotifyKeyboardKeysym",
                         g_variant_new("(ub)", keysym, action == "press")));
    std::cout << "ok" << std::endl;
  }
  g_variant_unref(call(bus, session.c_str(), SESSION, "Stop", nullptr));
  g_object_unref(bus);
  return 0;
}
