// A page drawn at the output's own resolution where the output's scale is a
// fraction (125 %, 150 %) while the engine draws only at whole scales.
#pragma once

namespace varnel::host {

// How much smaller than its window the view is laid out, and then scaled up
// again, so that the engine's pixels at `drawn_scale` (the whole scale it
// draws at, the fraction rounded up) fall one to one on the output's pixels at
// `surface_scale`. 1 where the scale is whole, or not known yet.
double view_enlargement(double surface_scale, int drawn_scale);

} // namespace varnel::host
