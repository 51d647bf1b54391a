// Everything start-up hands to the host in one piece, built once.
#pragma once

#include "config/packaged_assets.hpp"
#include "config/packaged_settings.hpp"
#include "config/permission_set.hpp"
#include "config/product_info.hpp"
#include "platform/os/default_icon.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace varnel {

struct PackagedContext {
  PackagedSettings settings;
  AssetTable assets;
  std::optional<os::RgbaImage> default_window_icon;
  ProductInfo product_info;
  PermissionSet permissions;
  std::vector<std::string_view> global_api_scripts; // added to every page, before any other script
};

PackagedContext build_packaged_context();

} // namespace varnel
