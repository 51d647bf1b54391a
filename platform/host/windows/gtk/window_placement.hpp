// Placing a new window in the middle of the primary monitor's work area.
#pragma once

#include "platform/host/host.hpp"

#include <gtk/gtk.h>

namespace varnel::host::gtk {

// On X11 the window is moved there when it is realized and again when it is
// mapped (a window manager may place it first). Under Wayland clients cannot
// place windows: the compositor does.
void centre_on_primary_work_area(GtkWindow* window, Size inner_size);

} // namespace varnel::host::gtk
