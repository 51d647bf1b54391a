#include "platform/os/default_handler.hpp"

#include <gio/gio.h>

namespace varnel::os {

// GIO looks the handler up in the XDG MIME associations and spawns it
// directly, with the URL as one argv entry; it does not wait for the child.
std::optional<std::string> open_with_default_handler(const std::string& url) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return std::nullopt;
  std::string description = error != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return description;
}

} // namespace varnel::os
