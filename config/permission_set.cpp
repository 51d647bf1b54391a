/*
 * Crosses the command list with a fixed list of origins into one table of grants, then looks
 * commands up in it by a linear scan that takes the first matching row.
 */
#include "config/permission_set.hpp"

#include "build_config.hpp"

namespace varnel {
namespace {

GrantOrigin remote(std::string source) {
  auto compiled = url::compile_pattern(source);
  std::optional<url::UrlPattern> pattern;
  if (auto* p = std::get_if<url::UrlPattern>(&compiled)) pattern = std::move(*p);
  return RemotePattern{std::move(source), std::move(pattern)};
}

} // namespace

PermissionSet build_permission_set() {
  const std::string domain(SERVICE_DOMAIN);
  // Built before the loop, so each remote pattern compiles once and the rows get copies of the
  // results.
  const GrantOrigin origins[] = {
      LocalContent{},
      remote("https://" + domain + "/*"),
      remote("https://*." + domain + "/*"),
      remote("http://localhost/*"),
  };
  PermissionSet set;
  for (std::string_view command : GRANTED_COMMANDS) {
    CommandEntries& row = set.grants.emplace_back();
    row.command = command;
    for (const GrantOrigin& origin : origins)
      row.entries.push_back({origin, {"*", "main"}, {}, std::nullopt});
  }
  return set;
}

// The pointer leads into `table`, so it holds only until the table is changed or destroyed.
const std::vector<CommandGrant>* find_entries(const std::vector<CommandEntries>& table,
                                              std::string_view command) {
  for (const CommandEntries& row : table)
    if (row.command == command) return &row.entries;
  return nullptr;
}

} // namespace varnel
