// Windows under a Wayland compositor that offers no seat.
#pragma once

#include <gtk/gtk.h>

namespace varnel::host::gtk {

// Workaround: WebKitGTK 2.50 on GTK 4.8 reads the modifier keys from the
// default seat's keyboard each time a view is shown or focused, without
// asking whether there is a seat; under a compositor with none (weston 10's
// headless backend, with no input devices) GTK logs a critical assertion
// for every window. With no seat there are no keys, so nothing is lost:
// where `display` has no seat, that one line is dropped. It can go once the
// engine checks for the seat.
void drop_seatless_keyboard_criticals(GdkDisplay* display);

} // namespace varnel::host::gtk
