// The settings the host reads at start-up; compiled in, never read from a file.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace varnel {

struct PackagedSettings {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;    // the per-user folders and the desktop's application id
  std::string_view frontend_dist; // relative to config/; its files become the packaged assets
  std::span<const std::string_view> windows; // labels the host opens on its own: none, the shell builds them all
  bool global_api;                           // adds the host's global API script to every page
  std::optional<std::string_view> content_security_policy; // none: pages and assets carry no hashes
  bool freeze_prototype;                                   // freeze Object.prototype in every page
  bool ipc_isolation;                                      // an isolation layer between page and IPC
  std::optional<std::string_view> tray_icon;
  std::span<const std::string_view> icon_files; // relative to config/
  std::map<std::string, std::string> plugins;   // plug-in name to its settings as JSON text
};

PackagedSettings packaged_settings();

} // namespace varnel
