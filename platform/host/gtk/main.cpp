// The shell's process entry on Linux.
#include "platform/host/gtk/gtk_host.hpp"
#include "platform/host/gtk/render_path.hpp"
#include "shell/command_line.hpp"
#include "shell/startup.hpp"

int main(int argc, char** argv) {
  if (auto status = varnel::answer_command_line(argc, argv)) return *status;
  // GSK_RENDERER has to be in the environment before GTK picks a renderer, so this precedes
  // starting the shell.
  varnel::host::gtk::choose_render_path();
  return varnel::run_shell(varnel::host::gtk::run_gtk_host);
}
