/*
 * Divides the whole scale by the fractional one: 2 over 1.25 gives 1.6.
 */
#include "platform/host/display/fractional_scale.hpp"

namespace varnel::host {

double view_enlargement(double surface_scale, int drawn_scale) {
  if (!(surface_scale > 0) || drawn_scale <= surface_scale) return 1.0;
  return drawn_scale / surface_scale;
}

} // namespace varnel::host
