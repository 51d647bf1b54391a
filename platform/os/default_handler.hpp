// The user's default handler for a URL's scheme: its name, and handing it a URL.
#pragma once

#include <optional>
#include <string>

namespace varnel::os {

// Starts the default handler with `url` as one argument that no shell or
// command interpreter parses, and returns without waiting for it. On failure,
// the system's description of the error.
std::optional<std::string> open_with_default_handler(const std::string& url);

// The name the desktop shows for the program that opens links of `scheme`
// (lower case, without the colon); nullopt when there is none.
std::optional<std::string> default_program_for_scheme(const std::string& scheme);

} // namespace varnel::os
