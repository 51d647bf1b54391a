/*
 * Turns a command for a window into GTK calls. Closing and moving go straight through; the other
 * commands are put to a WindowWish, held in a Commands record attached to the window. An idle
 * callback takes the next steps from the wish and applies them. While they are on their way
 * nothing more is queued, until a state notification settles them or a timeout gives them up.
 */
#include "platform/host/windows/gtk/window_commands.hpp"

#include "platform/host/gtk/signal_connections.hpp"
#include "platform/host/windows/gtk/pointer_press.hpp"
#include "platform/host/windows/gtk/window_raise.hpp"
#include "platform/host/windows/window_wish.hpp"

#include <utility>

namespace varnel::host::gtk {
namespace {

constexpr char COMMANDS_KEY[] = "varnel-window-commands";
// How long a window manager may take to carry out a step before the next
// one goes anyway: it may refuse a step and say nothing.
constexpr guint STEP_WAIT_MS = 1000;

// Kept with the window and gone with it, its sources and handlers too.
struct Commands {
  GtkWindow* window = nullptr;
  WindowWish wish;
  // Ids of main loop sources, zero when none is pending. Each callback zeroes its own id as it
  // runs, or the destructor would remove a source that is already gone.
  guint next_step = 0;
  guint step_wait = 0;
  SignalConnections signals;

  ~Commands() {
    if (next_step) g_source_remove(next_step);
    if (step_wait) g_source_remove(step_wait);
  }
};

// A window that has no surface yet counts as not minimized.
WindowState reported(GtkWindow* window) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  const bool minimized = surface && GDK_IS_TOPLEVEL(surface) &&
                         (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED);
  return {.maximized = static_cast<bool>(gtk_window_is_maximized(window)), .minimized = minimized};
}

void schedule(Commands& commands);

gboolean take_step(gpointer data) {
  auto& commands = *static_cast<Commands*>(data);
  commands.next_step = 0;
  auto steps = commands.wish.take(reported(commands.window));
  if (!steps) return G_SOURCE_REMOVE;
  if (steps->maximized) {
    if (*steps->maximized) gtk_window_maximize(commands.window);
    else gtk_window_unmaximize(commands.window);
  }
  // Compared with true and, below, with false: an unset wish equals neither and leaves the window
  // alone.
  if (steps->minimized == true) gtk_window_minimize(commands.window);
  // Bringing the window back is raising it, under the same rules.
  if (steps->focus || steps->minimized == false) raise_window(commands.window);
  if (commands.wish.on_their_way() && !commands.step_wait) {
    commands.step_wait = g_timeout_add(
        STEP_WAIT_MS,
        [](gpointer data) -> gboolean {
          auto& commands = *static_cast<Commands*>(data);
          commands.step_wait = 0;
          commands.wish.give_up();
          schedule(commands);
          return G_SOURCE_REMOVE;
        },
        &commands);
  }
  return G_SOURCE_REMOVE;
}

// Queues at most one idle callback, so a hundred commands in one turn of the main loop lead to one
// take_step. While steps are on their way it does nothing; on_state or the timeout calls it again.
void schedule(Commands& commands) {
  if (commands.next_step || commands.wish.on_their_way() || !commands.wish.waiting()) return;
  commands.next_step = g_idle_add(take_step, &commands);
}

void on_state(GObject*, GParamSpec*, gpointer data) {
  auto& commands = *static_cast<Commands*>(data);
  commands.wish.report(reported(commands.window));
  if (commands.wish.on_their_way()) return;
  // The steps have settled: left running, the timeout could give up on a later one.
  if (commands.step_wait) g_source_remove(std::exchange(commands.step_wait, 0));
  schedule(commands);
}

Commands& commands_of(GtkWindow* window) {
  if (auto* found = static_cast<Commands*>(g_object_get_data(G_OBJECT(window), COMMANDS_KEY))) return *found;
  auto* commands = new Commands;
  commands->window = window;
  commands->signals.connect(window, "notify::maximized", G_CALLBACK(on_state), commands);
  if (GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window))) {
    commands->signals.connect(surface, "notify::state", G_CALLBACK(on_state), commands);
  }
  g_object_set_data_full(G_OBJECT(window), COMMANDS_KEY, commands,
                         [](gpointer data) { delete static_cast<Commands*>(data); });
  // A closed window takes no further steps, though GTK may free it later.
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
                     // Clearing the data runs the delete function given above, and with it the
                     // destructor that removes pending sources.
                     g_object_set_data(G_OBJECT(widget), COMMANDS_KEY, nullptr);
                   }),
                   nullptr);
  return *commands;
}

} // namespace

void window_command(GtkWindow* window, WindowCommand command) {
  switch (command) {
    case WindowCommand::close: gtk_window_close(window); return;
    case WindowCommand::begin_move: begin_move(window); return;
    default: break;
  }
  Commands& commands = commands_of(window);
  // The wish is told the window's state as it is now; the change itself waits for the idle
  // callback.
  commands.wish.ask(command, reported(window));
  schedule(commands);
}

} // namespace varnel::host::gtk
