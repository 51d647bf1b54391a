// GTK_THEME=Name:dark outranks every theme setting GTK has, so a process that
// must draw light changes the variable itself.
#pragma once

namespace varnel::host::gtk {

// For a process whose windows are all light: GTK_THEME "Name:dark" becomes
// "Name" here and in the engine's processes, and programs that links are
// handed to keep the user's value. Before any other thread starts: it changes
// the environment.
void keep_gtk_theme_light();

} // namespace varnel::host::gtk
