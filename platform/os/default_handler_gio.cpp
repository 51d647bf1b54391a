#include "platform/os/default_handler.hpp"

#include "platform/os/own_environment.hpp"

#include <gio/gio.h>

namespace varnel::os {

// GIO looks the handler up in the XDG MIME associations and spawns it
// directly, with the URL as one argv entry; it does not wait for the child.
// The handler starts with the user's environment, not the shell's drawing
// choices: a browser told to draw without GL would stay that way.
std::optional<std::string> open_with_default_handler(const std::string& url) {
  GAppLaunchContext* launch = g_app_launch_context_new();
  for (const UserValue& user : user_values_of_own_variables()) {
    if (user.value) {
      g_app_launch_context_setenv(launch, user.name.c_str(), user.value->c_str());
    } else {
      g_app_launch_context_unsetenv(launch, user.name.c_str());
    }
  }
  GError* error = nullptr;
  const bool launched = g_app_info_launch_default_for_uri(url.c_str(), launch, &error);
  g_object_unref(launch);
  if (launched) return std::nullopt;
  std::string description = error != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return description;
}

// The lookup that g_app_info_launch_default_for_uri makes first: the program
// named is the program that starts.
std::optional<std::string> default_program_for_scheme(const std::string& scheme) {
  GAppInfo* program = g_app_info_get_default_for_uri_scheme(scheme.c_str());
  if (program == nullptr) return std::nullopt;
  const char* name = g_app_info_get_display_name(program);
  if (name == nullptr || *name == '\0') name = g_app_info_get_executable(program);
  // A program the user could not be told of is no handler to ask about.
  std::optional<std::string> found;
  if (name != nullptr && *name != '\0') found = name;
  g_object_unref(program);
  return found;
}

} // namespace varnel::os
