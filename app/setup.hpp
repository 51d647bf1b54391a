// The set-up hook the host runs once on its UI thread.
#pragma once

#include "platform/host/host.hpp"

namespace varnel {

// Registers the two page-event listeners, then builds the main window, so no
// page can emit an event before its listener exists. Failures end the process.
void setup_shell(host::App app);

} // namespace varnel
