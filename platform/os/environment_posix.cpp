/*
 * Sets a process variable through setenv and turns errno into text on failure.
 */
#include "platform/os/environment.hpp"

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace varnel::os {

std::optional<std::string> set_environment_variable(const std::string& name, const std::string& value) {
  // The 1 replaces an existing value; 0 would keep it and still succeed.
  if (::setenv(name.c_str(), value.c_str(), 1) != 0) {
    return std::generic_category().message(errno);
  }
  return std::nullopt;
}

} // namespace varnel::os
