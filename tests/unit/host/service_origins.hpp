// The service's origins and its permission set, as the host's rules see them.
#pragma once

#include "build_config.hpp"
#include "config/permission_set.hpp"

#include <string>

namespace varnel::host {

inline const std::string DOMAIN(SERVICE_DOMAIN);
inline const std::string SITE = "https://" + DOMAIN;
inline const std::string CHAT = "https://chat." + DOMAIN;

inline const PermissionSet& permissions() {
  static const PermissionSet set = build_permission_set();
  return set;
}

} // namespace varnel::host
