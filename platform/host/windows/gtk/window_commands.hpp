// A page's commands for its window. Closing and moving happen at once; the
// state commands of a burst are gathered and the window taken to the latest
// wish in one step at a time (window_wish.hpp), so that a page's loop of
// thousands ends within moments and never holds up its next call.
#pragma once

#include "platform/host/host.hpp"

#include <gtk/gtk.h>

namespace varnel::host::gtk {

void window_command(GtkWindow* window, WindowCommand command);

} // namespace varnel::host::gtk
