/*
 * Collects the compiled-in settings, assets, permissions and the window icon into one value for
 * the host.
 */
#include "config/packaged_context.hpp"

#include "bridge/global_api_script.hpp"

namespace varnel {

PackagedContext build_packaged_context() {
  PackagedContext context{.settings = packaged_settings(),
                          .assets = packaged_assets(),
                          .default_window_icon = os::load_default_window_icon(),
                          .product_info = product_info(),
                          .permissions = build_permission_set(),
                          .global_api_scripts = {}};
  // Runs after the context is built because it reads the settings just stored there; the list
  // holds a view of the script, not a copy.
  if (context.settings.global_api) context.global_api_scripts.push_back(GLOBAL_API_SCRIPT);
  return context;
}

} // namespace varnel
