// Light windows. GTK_THEME=Name:dark outranks every theme setting GTK has, so
// a process that must draw light changes the variable itself.
#pragma once

namespace varnel::host::gtk {

// For a process whose windows are all light: GTK_THEME "Name:dark" becomes
// "Name" here and in the engine's processes, and programs that links are
// handed to keep the user's value. Before any other thread starts: it changes
// the environment.
void keep_gtk_theme_light();

// GTK has one theme setting for the whole process; a light window makes it
// light. `again`: it was made light before, so it is set only where it has
// changed since: setting it, even to the same value, makes GTK reload the
// theme and restyle every window, tens of milliseconds on a room's way up.
void use_light_theme(bool again);

} // namespace varnel::host::gtk
