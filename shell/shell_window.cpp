#include "shell/shell_window.hpp"

#include "bridge/bridge_script.hpp"

#include <utility>

namespace varnel {

std::variant<host::Window, host::Error> build_shell_window(host::App app, std::string label,
                                                           const url::Url& address) {
  host::WindowRequest window{.label = std::move(label), .url = address.href(), .options = {}, .init_scripts = {}};
  window.options.title = "Varnel";
  window.options.inner_size = host::Size{1280, 850};
  window.options.min_inner_size = host::Size{850, 600};
  window.options.centred = true;
  window.options.resizable = true;
  // The site draws its own title bar; the bridge makes it move the window.
  window.options.decorations = false;
  // The site is kept in its light theme whatever the system's mode.
  window.options.theme = host::Theme::light;
  window.init_scripts.push_back({.source = std::string(BRIDGE_SCRIPT), .top_level_only = true});
  return app->build_window(std::move(window));
}

} // namespace varnel
