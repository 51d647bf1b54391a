// The first window: the service's desktop page under the label "main".
#pragma once

#include "platform/host/host.hpp"

#include <string_view>

namespace varnel {

// Parses `address` (the shell passes MAIN_URL) and builds the main window;
// either failure ends the process.
void open_main_window(host::App app, std::string_view address);

} // namespace varnel
