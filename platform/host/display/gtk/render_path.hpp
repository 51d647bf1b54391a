// How GTK and WebKit draw, what WebKit caches and how much memory its
// processes may keep: the shell's engine choices, shared with the benchmarks'
// floor program so that both run on one path.
#pragma once

#include <webkit/webkit.h>

namespace varnel::host::gtk {

// Unless the user chose a renderer (GSK_RENDERER), a machine without a GPU
// render node, whose GL would be software-only, draws with cairo and without
// WebKit's compositing, and the shell's own process loads no GL driver: less
// memory and a faster start there. Machines with a render node keep GTK's GL
// path. On the cairo path, whoever chose it, the buffers a repaint draws
// through stay in the heap for the next. Before any other thread starts: it
// changes the environment.
void choose_render_path();

// WebKit's compositing follows GTK's renderer: where GTK draws with cairo,
// compositing would only cost. After choose_render_path.
WebKitHardwareAccelerationPolicy acceleration_policy();

// The web context's cache model.
WebKitCacheModel cache_model();

// Has the network process check its memory and give back what it has freed.
// Without this the engine never checks there (WebKitGTK 2.50), and the
// process keeps in its heap what its page loads freed. Before the first
// network session is made.
void bound_network_process_memory();

} // namespace varnel::host::gtk
