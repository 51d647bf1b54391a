#include "platform/os/default_icon.hpp"

namespace varnel::os {

// The desktop entry and the icon theme give the windows their icon here.
std::optional<RgbaImage> load_default_window_icon() { return std::nullopt; }

} // namespace varnel::os
