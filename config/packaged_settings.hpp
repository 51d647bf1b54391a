// The settings the host reads at start-up; compiled in, never read from a file.
#pragma once

#include <string_view>

namespace varnel {

struct PackagedSettings {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier; // the per-user folders and the desktop's application id
  bool global_api;             // adds the host's global API script to every page
};

PackagedSettings packaged_settings();

} // namespace varnel
