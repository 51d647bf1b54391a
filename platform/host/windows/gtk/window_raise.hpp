// Bringing a window of the shell's to the front. A page or the shell may ask
// at any time, but only the user may move the keyboard focus from another
// program: while none of the shell's windows has the focus, the window is
// marked as wanting attention instead (its taskbar entry flashes) under X11,
// and left as it is under Wayland, where asking for attention can move the
// focus. X11 is handed the time of the user's latest input to the shell, so
// that the window manager's own focus-stealing rules still decide; Wayland
// raises a window only with an activation token tied to a recent press of the
// user's in the surface that has the keyboard focus.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace varnel::host::gtk {

// Starts following the presses that later raises are made for; once, when
// the display is open, before the first window.
void start_window_raising(GdkDisplay* display);

// For the user's latest press in whichever of the shell's windows has the
// focus (a room asked for again from the main window); with no window of the
// shell's focused, marks `window` as wanting attention under X11.
void raise_window(GtkWindow* window);

// For the user's action outside the shell (a notification's click), with the
// token that came with it, if any.
void raise_window_with_token(GtkWindow* window, const std::string& token);

} // namespace varnel::host::gtk
