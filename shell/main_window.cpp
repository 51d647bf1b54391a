#include "shell/main_window.hpp"

#include "platform/os/error_report.hpp"
#include "shell/shell_constants.hpp"
#include "shell/shell_window.hpp"

#include <string>

namespace varnel {

void open_main_window(host::App app, std::string_view address) {
  auto parsed = url::parse(address);
  if (!parsed) exit_fatal("fail to parse main url", "not a valid URL: " + std::string(address));
  auto built = build_shell_window(app, std::string(MAIN_LABEL), *parsed);
  if (const auto* error = std::get_if<host::Error>(&built)) {
    exit_fatal("failed to build main window", error->text);
  }
  // The host owns the window from here; it is found again by label.
}

} // namespace varnel
