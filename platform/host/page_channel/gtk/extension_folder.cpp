/*
 * Finds the web-process extension by resolving the running binary through /proc/self/exe and
 * testing two places relative to its folder, in order.
 */
#include "platform/host/page_channel/gtk/extension_folder.hpp"

#include "platform/host/page_channel/gtk/ipc_protocol.hpp"

#include <filesystem>
#include <system_error>

namespace varnel::host::gtk {

std::optional<std::string> extension_folder() {
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  const auto here = program.parent_path();
  // A build tree first, then the installed layout (bin/ beside lib/…/varnel).
  for (const auto& folder : {here / "web-extension", here / VARNEL_RELATIVE_EXTENSION_DIR}) {
    // A missing folder only sets `error` and counts as no match, so the search goes on.
    if (std::filesystem::is_regular_file(folder / EXTENSION_FILE, error)) {
      return std::filesystem::weakly_canonical(folder, error).string();
    }
  }
  return std::nullopt;
}

} // namespace varnel::host::gtk
