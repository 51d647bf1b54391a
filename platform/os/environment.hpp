// Process environment variables.
#pragma once

#include <optional>
#include <string>

namespace varnel::os {

// Sets `name` to `value` for this process, replacing any inherited value.
// On failure, the system's description of the error.
std::optional<std::string> set_environment_variable(const std::string& name, const std::string& value);

} // namespace varnel::os
