// The shell's process on Linux: early options, then the shell on the GTK host.
#include "app/command_line.hpp"
#include "app/startup.hpp"
#include "platform/host/display/gtk/light_theme.hpp"
#include "platform/host/display/gtk/render_path.hpp"
#include "platform/host/gtk/gtk_host.hpp"
#include "platform/os/profile_folders.hpp"
#include "platform/os/startup_marks.hpp"
#include "platform/os/translation.hpp"
#include "shell/external_opener.hpp"

int main(int argc, char** argv) {
  using namespace varnel;
  os::mark_startup("main");
  // The desktop's language, for --help as for every window.
  os::start_translations();
  if (auto status = answer_command_line(argc, argv)) return *status;
  host::gtk::choose_render_path();
  // Every window of the shell is light, whatever the desktop prefers.
  host::gtk::keep_gtk_theme_light();
  return run_shell([](const PackagedContext& context, host::ManagedState state, host::SetupHook setup) {
    // A link a page would open in a new window of its own is a foreign link,
    // checked and opened like one: the hook, run by the host's windows, asks
    // the host itself when the user must agree first.
    host::gtk::GtkHost gtk_host(context, {.open_foreign_link = [&gtk_host](const std::string& url) {
                                            open_external_url(host::App(gtk_host), url, desktop_default_handlers());
                                          }});
    return gtk_host.run(std::move(state), setup);
  }, os::prepare_profile_folders);
}
