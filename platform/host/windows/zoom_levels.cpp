#include "platform/host/windows/zoom_levels.hpp"

#include <array>

namespace varnel::host {

namespace {

constexpr std::array<double, 13> LEVELS = {0.3, 0.5, 0.67, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
// The engine hands a level back through float arithmetic: 1.1 may return as 1.0999999.
constexpr double SLACK = 1e-3;

} // namespace

double zoom_in(double current) {
  for (double level : LEVELS) {
    if (level > current + SLACK) return level;
  }
  return LEVELS.back();
}

double zoom_out(double current) {
  for (auto level = LEVELS.rbegin(); level != LEVELS.rend(); ++level) {
    if (*level < current - SLACK) return *level;
  }
  return LEVELS.front();
}

} // namespace varnel::host
