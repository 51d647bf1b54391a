/*
 * Checks the factor by which a drawing made at a whole scale is enlarged on a fractional surface:
 * drawn / surface, or 1.0 when the surface scale is 0, NaN or above what was drawn.
 */
#include "platform/host/display/fractional_scale.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace varnel::host {
namespace {

TEST(FractionalScale, EngineDrawingLandsOneToOne) {
  const struct {
    const char* name;
    double surface;
    int drawn;
    double enlargement;
  } cases[] = {
      {"whole scale", 1.0, 1, 1.0},
      {"whole scale 2", 2.0, 2, 1.0},
      {"150 %", 1.5, 2, 4.0 / 3},
      {"125 %", 1.25, 2, 1.6},
      {"175 %", 1.75, 2, 2 / 1.75},
      {"250 %", 2.5, 3, 1.2},
      {"not known yet", 0.0, 1, 1.0},
      {"not a number", std::nan(""), 2, 1.0},
      {"a toolkit that rounds down", 1.5, 1, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(view_enlargement(c.surface, c.drawn), c.enlargement);
    // The engine's pixels per output pixel.
    if (c.enlargement != 1.0) {
      // At 125 %: 2 / 1.6 / 1.25 = 1.
      EXPECT_DOUBLE_EQ(c.drawn / c.enlargement / c.surface, 1.0);
    }
  }
}

} // namespace
} // namespace varnel::host
