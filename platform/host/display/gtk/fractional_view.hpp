// A window's page kept sharp at a fractional output scale (125 %, 150 %).
//
// Workaround: WebKitGTK (2.50 and 2.54 alike) draws at the toolkit's whole
// scale, the fraction rounded up, and GTK then scales the drawing down to the
// output: the whole page blurs at 125 % and 150 %. The frame lays the view out
// smaller by that ratio and scales it back up, so that each pixel the engine
// draws falls on one pixel of the output; it shrinks the page's zoom by as
// much, so that a CSS pixel keeps its size; and it tells the page its real
// `devicePixelRatio`, which the engine would give as the whole scale. The
// engine's own idea of the scale stays whole where pages rarely look: CSS
// `resolution` queries and the choice among `srcset` images; and a frame
// already in the page keeps the ratio of its load until the next. It can go
// once the engine draws at the surface's fractional scale itself. GTK before
// 4.12 knows no fractional scale: there the frame only holds the view.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace varnel::host::gtk {

// The widget that holds `view`, to put in the window in its place.
GtkWidget* fractional_frame(WebKitWebView* view);

// The page's zoom as the user chose it, apart from what the frame adds.
double user_zoom(WebKitWebView* view);
void set_user_zoom(WebKitWebView* view, double level);

} // namespace varnel::host::gtk
