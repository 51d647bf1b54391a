/*
 * Installs, at most once, a handler for Gdk's criticals that swallows one exact message and
 * forwards the others.
 */
#include "platform/host/display/gtk/seatless_keyboard.hpp"

#include <cstring>

namespace varnel::host::gtk {
namespace {

constexpr const char* SEATLESS_KEYBOARD = "gdk_seat_get_keyboard: assertion 'GDK_IS_SEAT (seat)' failed";

void on_gdk_critical(const char* domain, GLogLevelFlags level, const char* message, gpointer) {
  if (std::strcmp(message, SEATLESS_KEYBOARD) == 0) return;
  g_log_default_handler(domain, level, message, nullptr);
}

} // namespace

void drop_seatless_keyboard_criticals(GdkDisplay* display) {
  static bool dropping = false;
  if (dropping || gdk_display_get_default_seat(display)) return;
  // GLib picks a handler only if its mask covers all of a message's level bits; without the fatal
  // flag, criticals made fatal would bypass this one.
  g_log_set_handler("Gdk", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_FLAG_FATAL), on_gdk_critical,
                    nullptr);
  dropping = true;
}

} // namespace varnel::host::gtk
