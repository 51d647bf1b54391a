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

std::optional<RgbaImage> load_default_window_icon();

} // namespace varnel::os
