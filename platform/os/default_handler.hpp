// Handing a URL to the user's default handler for its scheme.
#pragma once

#include <optional>
#include <string>

namespace varnel::os {

// Starts the default handler with `url` as one argument that no shell or
// command interpreter parses, and returns without waiting for it. On failure,
// the system's description of the error.
std::optional<std::string> open_with_default_handler(const std::string& url);

} // namespace varnel::os
