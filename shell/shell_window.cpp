#include "shell/shell_window.hpp"

#include "bridge/bridge_script.hpp"

#include <utility>

namespace varnel {

std::variant<host::Window, host::Error> build_shell_window(host::App app, std::string label,
                                                           const url::Url& address) {
  host::WindowSpec spec{.label = std::move(label), .url = address.href(), .options = {}, .init_scripts = {}};
  spec.options.title = "Varnel";
  spec.options.inner_size = host::Size{1280, 850};
  spec.options.min_inner_size = host::Size{850, 600};
  spec.options.centred = true;
  spec.options.resizable = true;
  // The site draws its own title bar; the bridge makes it move the window.
  spec.options.decorations = false;
  // The site is kept in its light theme whatever the system's mode.
  spec.options.theme = host::Theme::light;
  spec.init_scripts.push_back({.source = std::string(BRIDGE_SCRIPT), .top_level_only = true});
  return app->build_window(std::move(spec));
}

} // namespace varnel
