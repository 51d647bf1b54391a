// Pointer presses in a window: the press a page's move starts from, and the
// resize edges of a window without decorations.
#pragma once

#include <gtk/gtk.h>

namespace varnel::host::gtk {

// The latest press of a window, while its button is still held.
struct PointerPress {
  bool held = false;
  GdkDevice* device = nullptr; // owned by the display
  guint button = 0;
  double x = 0; // surface coordinates
  double y = 0;
  guint32 time = 0;
};

// Records `window`'s presses, kept with the window, before the web view sees
// them. With `resize_edges`, a press on the window's outer few pixels starts
// the window manager's resize instead.
void watch_pointer_presses(GtkWindow* window, bool resize_edges);

// Starts the window manager's move from the held press of the primary button;
// nothing once the button is up, so that a late call cannot start a move that
// no release ends.
void begin_move(GtkWindow* window);

} // namespace varnel::host::gtk
