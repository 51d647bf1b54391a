// Start-up, called by main with the platform's host.
#pragma once

#include "platform/host/host.hpp"

namespace varnel {

// Sets the embedded browser's arguments, registers the empty WinRegistry,
// builds the packaged context and runs the host with setup_shell. Returns the process exit status.
int run_shell(const host::RunHost& run_host);

} // namespace varnel
