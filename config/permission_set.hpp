// The permission set: the host commands that pages may call, and the origins
// and windows that may call them. Compiled in, built once at start-up, never
// changed; the host checks every page call against it.
#pragma once

#include "platform/url/url_pattern.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace varnel {

// Pages that the host serves from the packaged assets on its own local origin.
struct LocalContent {};

// Remote pages whose URL matches a URL pattern.
struct RemotePattern {
  std::string source;
  std::optional<url::UrlPattern> pattern; // nullopt if `source` did not compile: matches nothing
};

using GrantOrigin = std::variant<LocalContent, RemotePattern>;

struct CommandGrant {
  GrantOrigin origin;
  std::vector<std::string> window_patterns; // label globs, sorted
  std::vector<std::string> view_patterns;   // label globs
  std::optional<std::string> scope;         // a scope reference; no entry of this set has one
};

struct CommandEntries {
  std::string command;
  std::vector<CommandGrant> entries;
};

struct PermissionSet {
  std::vector<CommandEntries> grants; // in the table's order
  std::vector<CommandEntries> denies; // consulted before the grants; empty in this set
};

// The granted host commands, in the table's order.
inline constexpr std::string_view GRANTED_COMMANDS[] = {
    "event.emit",      "event.listen",       "window.close",
    "window.maximize", "window.minimize",    "window.focus",
    "window.begin_move", "window.toggle_maximized", "window.unmaximize",
};

// Every command with four entries, one per origin: packaged local content,
// "https://<SERVICE_DOMAIN>/*", "https://*.<SERVICE_DOMAIN>/*" and
// "http://localhost/*"; each pattern compiled here, once.
PermissionSet build_permission_set();

// The entries of `command` in `table`, or nullptr when it has none.
const std::vector<CommandGrant>* find_entries(const std::vector<CommandEntries>& table,
                                              std::string_view command);

} // namespace varnel
