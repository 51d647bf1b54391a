/*
 * Checks that zooming moves to the next level in the direction asked for, and that it stops at 0.3
 * and 3.0. Single steps are tried from on, between and outside the levels, then a run of steps
 * there and back.
 */
#include "platform/host/windows/zoom_levels.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

// 1.0999999 counts as the level 1.1, so zooming in gives 1.25 and not 1.1 again. From 4.0 even
// zooming in leads down to 3.0.
TEST(ZoomLevels, StepsAndEnds) {
  const struct {
    const char* name;
    double current;
    double in;
    double out;
  } cases[] = {
      {"normal size", 1.0, 1.1, 0.9},
      {"the engine's float for 1.1", 1.0999999, 1.25, 1.0},
      {"between steps", 1.05, 1.1, 1.0},
      {"largest", 3.0, 3.0, 2.5},
      {"smallest", 0.3, 0.5, 0.3},
      {"beyond the largest", 4.0, 3.0, 3.0},
      {"below the smallest", 0.1, 0.3, 0.3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(zoom_in(c.current), c.in);
    EXPECT_DOUBLE_EQ(zoom_out(c.current), c.out);
  }
}

// Zooming in and back out as often returns to normal size.
TEST(ZoomLevels, InThenOutReturns) {
  double level = 1.0;
  for (int i = 0; i < 4; ++i) level = zoom_in(level);
  for (int i = 0; i < 4; ++i) level = zoom_out(level);
  EXPECT_DOUBLE_EQ(level, 1.0);
}

} // namespace
} // namespace varnel::host
