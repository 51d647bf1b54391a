// Start-up, called by main with the platform's host.
#pragma once

#include "platform/host/host.hpp"
#include "platform/os/profile_folders.hpp"

#include <functional>
#include <string_view>

namespace varnel {

// Makes and probes the folders the shell needs, for an application identifier.
using PrepareFolders = std::function<os::ProfileFolders(std::string_view identifier)>;

// Sets the embedded browser's arguments, registers the empty WinRegistry,
// builds the packaged context, checks the folders that `prepare_folders`
// gives and runs the host with setup_shell. Returns the process exit status.
int run_shell(const host::RunHost& run_host, const PrepareFolders& prepare_folders);

} // namespace varnel
