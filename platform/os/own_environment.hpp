// Variables the shell sets for how it draws itself: its own processes and the
// engine's helper processes inherit them, the programs it hands URLs to do not.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace varnel::os {

// A variable's value before the shell first set it; none when it was unset.
struct UserValue {
  std::string name;
  std::optional<std::string> value;
};

// Sets `name` to `value` for this process and the processes the engine starts,
// and keeps the value it had before for the programs URLs are handed to. Only
// before any other thread starts: the environment is not safe to change later.
// On failure, the system's description of the error.
std::optional<std::string> set_own_environment_variable(const std::string& name, const std::string& value);

// The user's values of the variables set above, in the order first set.
const std::vector<UserValue>& user_values_of_own_variables();

} // namespace varnel::os
