// Where the shell's web-process extension lives.
#pragma once

#include <optional>
#include <string>

namespace varnel::host::gtk {

// The folder holding the extension, next to the running program: its own
// library folder once installed, the build tree's extension folder in a
// build. nullopt when neither holds it.
std::optional<std::string> extension_folder();

} // namespace varnel::host::gtk
