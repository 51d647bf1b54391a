// The default window icon: the image windows show when they set none.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace varnel::os {

struct RgbaImage {
  int width;
  int height;
  std::vector<std::uint8_t> rgba; // width * height pixels, 4 bytes each, top row first
};

// The executable's own icon at the system's large-icon size. Any failure
// means no icon: windows then go without a default one, and start-up goes on.
std::optional<RgbaImage> load_default_window_icon();

} // namespace varnel::os
