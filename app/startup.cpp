/*
 * Runs the process from its environment to its exit status. Each stage depends on the one before:
 * the environment is set before the host exists, the context supplies the identifier for the
 * folders, and the folders decide whether the host runs. A failure at one of these stages writes a
 * line and returns at once.
 */
#include "app/startup.hpp"

#include "config/packaged_context.hpp"
#include "platform/os/own_environment.hpp"
#include "platform/os/error_report.hpp"
#include "app/profile_check.hpp"
#include "app/setup.hpp"
#include "shell/shell_constants.hpp"
#include "shell/win_registry.hpp"

#include <cstdlib>
#include <memory>
#include <string>

namespace varnel {

int run_shell(const host::RunHost& run_host, const PrepareFolders& prepare_folders) {
  // First, while this is still the only thread; any inherited value is
  // replaced, and kept for the programs that links are handed to.
  const std::string variable(BROWSER_ARGUMENTS_VARIABLE);
  const std::string arguments(BROWSER_ARGUMENTS);
  if (auto error = os::set_own_environment_variable(variable, arguments)) {
    write_error_line("failed to set " + variable + " to \"" + arguments + "\"", *error);
    return EXIT_FAILURE;
  }

  host::ManagedState state;
  // Added before the state is moved into the host below; after that move this function no longer
  // owns it.
  state.manage(std::make_shared<WinRegistry>());

  const PackagedContext context = build_packaged_context();
  const ProfileVerdict folders = check_profile_folders(prepare_folders(context.settings.identifier));
  // Written before the start is decided, because a verdict may carry a line and still allow the
  // start, as with a data folder that is only readable.
  if (folders.line) write_error_line(folders.line->first, folders.line->second);
  if (!folders.start) return EXIT_FAILURE;
  if (auto error = run_host(context, std::move(state), setup_shell)) {
    write_error_line("error while running application", error->text);
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}

} // namespace varnel
