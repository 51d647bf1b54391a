/*
 * Changes process variables while remembering, once per name, what each held before the first
 * change. The setter and the read accessor share one function-local list, created on first use.
 */
#include "platform/os/own_environment.hpp"

#include "platform/os/environment.hpp"

#include <algorithm>
#include <cstdlib>

namespace varnel::os {
namespace {

std::vector<UserValue>& user_values() {
  static std::vector<UserValue> values;
  return values;
}

} // namespace

std::optional<std::string> set_own_environment_variable(const std::string& name, const std::string& value) {
  const char* before = std::getenv(name.c_str());
  // Copied before the change, because setenv may invalidate the pointer from getenv. An empty
  // value stays distinct from an unset one.
  std::optional<std::string> user = before ? std::optional<std::string>(before) : std::nullopt;
  if (auto error = set_environment_variable(name, value)) return error;
  auto& values = user_values();
  // A second change keeps the user's value, not the shell's first one.
  if (std::none_of(values.begin(), values.end(), [&](const UserValue& v) { return v.name == name; })) {
    values.push_back({name, std::move(user)});
  }
  return std::nullopt;
}

const std::vector<UserValue>& user_values_of_own_variables() { return user_values(); }

} // namespace varnel::os
