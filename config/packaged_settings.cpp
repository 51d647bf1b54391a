/*
 * Fills the host's settings from build constants and fixed values.
 */
#include "config/packaged_settings.hpp"

#include "build_config.hpp"

#include <array>

namespace varnel {

namespace {

// Kept at namespace scope because the settings hold only a span over it; an array local to the
// function would be gone once it returned.
constexpr std::array<std::string_view, 2> ICON_FILES = {"icons/icon.ico", "icons/icon.png"};

} // namespace

PackagedSettings packaged_settings() {
  return {.product_name = PRODUCT_NAME,
          .version = VERSION,
          .identifier = APP_IDENTIFIER,
          .frontend_dist = "dist",
          .windows = {},
          .global_api = true,
          .content_security_policy = std::nullopt,
          .freeze_prototype = false,
          .ipc_isolation = false,
          .tray_icon = std::nullopt,
          .icon_files = ICON_FILES,
          .plugins = {}};
}

} // namespace varnel
