// How GTK and WebKit draw, chosen once before GTK starts.
#pragma once

namespace varnel::host::gtk {

// Unless the user chose a renderer (GSK_RENDERER), a machine without a GPU
// render node, whose GL would be software-only, draws with cairo and without
// WebKit's compositing, and the shell's own process loads no GL driver: less
// memory and a faster start there. Machines with a render node keep GTK's GL
// path. Before any other thread starts: it changes the environment.
void choose_render_path();

} // namespace varnel::host::gtk
