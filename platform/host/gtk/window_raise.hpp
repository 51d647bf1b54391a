// Bringing a window of the shell's to the front. X11 takes any request.
// Wayland raises a window only with an activation token tied to a recent
// press of the user's in the surface that has the keyboard focus.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace varnel::host::gtk {

// Starts following the presses that later raises are made for; once, when
// the display is open, before the first window.
void start_window_raising(GdkDisplay* display);

// For the user's latest press in whichever of the shell's windows has the
// focus (a room asked for again from the main window).
void raise_window(GtkWindow* window);

// With the token that came with an action outside the shell (a
// notification's click); empty: as raise_window.
void raise_window_with_token(GtkWindow* window, const std::string& token);

} // namespace varnel::host::gtk
