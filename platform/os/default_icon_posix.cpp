#include "platform/os/default_icon.hpp"

namespace varnel::os {

// The executable carries no icon resource here: desktops find the icon
// through the installed desktop entry and the icon theme.
std::optional<RgbaImage> load_default_window_icon() { return std::nullopt; }

} // namespace varnel::os
