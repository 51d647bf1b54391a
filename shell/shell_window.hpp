// The one window builder: every window of the shell has the same options and
// the bridge; only the label and the address differ.
#pragma once

#include "platform/host/host.hpp"
#include "platform/url/url.hpp"

#include <string>
#include <variant>

namespace varnel {

std::variant<host::Window, host::Error> build_shell_window(host::App app, std::string label,
                                                           const url::Url& address);

} // namespace varnel
