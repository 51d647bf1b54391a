// The zoom steps of a window's page, as browsers offer them.
#pragma once

namespace varnel::host {

// The next step above or below `current`; at either end, that end. A level
// between steps (set some other way) moves to the nearest step in that direction.
double zoom_in(double current);
double zoom_out(double current);

} // namespace varnel::host
