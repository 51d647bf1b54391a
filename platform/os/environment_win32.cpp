/*
 * Passes the name and value to the wide Win32 call as UTF-16, and returns the system's message on
 * failure.
 */
#include "platform/os/environment.hpp"

#include "platform/os/win32_text.hpp"

namespace varnel::os {

std::optional<std::string> set_environment_variable(const std::string& name, const std::string& value) {
  if (!SetEnvironmentVariableW(to_wide(name).c_str(), to_wide(value).c_str())) {
    return system_error_text(GetLastError());
  }
  return std::nullopt;
}

} // namespace varnel::os
