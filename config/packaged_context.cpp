#include "config/packaged_context.hpp"

#include "build_config.hpp"
#include "platform/host/global_api_script.hpp"

namespace varnel {

PackagedSettings packaged_settings() {
  return {.product_name = PRODUCT_NAME, .version = VERSION, .identifier = APP_IDENTIFIER, .global_api = true};
}

AssetTable packaged_assets() { return {}; }

std::optional<std::string> read_asset(AssetTable, std::string_view) { return std::nullopt; }

PackagedContext build_packaged_context() {
  PackagedContext context{.settings = packaged_settings(),
                          .assets = packaged_assets(),
                          .default_window_icon = std::nullopt,
                          .product_info = {.name = PRODUCT_NAME, .version = VERSION},
                          .permissions = build_permission_set(),
                          .global_api_scripts = {}};
  if (context.settings.global_api) context.global_api_scripts.push_back(GLOBAL_API_SCRIPT);
  return context;
}

} // namespace varnel
