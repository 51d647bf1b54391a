/*
 * Turns calls from the shell and from pages into backend operations on the UI thread. Most methods
 * go through on_ui_thread, which blocks until the work is done, and translate its nullopt, meaning
 * the thread has stopped, into an error or an empty answer. A page call passes the permission test
 * first, then goes either to the event path or to the window command table. stop_ui_thread sets
 * the flag that releases callers still waiting.
 */
#include "platform/host/host.hpp"

#include "platform/host/page_channel/host_names.hpp"
#include "platform/host/permissions/permission_check.hpp"

#include <array>
#include <utility>

namespace varnel::host {
namespace {

constexpr std::string_view EMIT = "event.emit";
constexpr std::string_view LISTEN = "event.listen";

constexpr std::array<std::pair<std::string_view, WindowCommand>, 7> WINDOW_COMMANDS = {{
    {"window.close", WindowCommand::close},
    {"window.maximize", WindowCommand::maximize},
    {"window.minimize", WindowCommand::minimize},
    {"window.focus", WindowCommand::focus},
    {"window.begin_move", WindowCommand::begin_move},
    {"window.toggle_maximized", WindowCommand::toggle_maximized},
    {"window.unmaximize", WindowCommand::unmaximize},
}};

Error stopped() { return Error{"the application has stopped"}; }

Error invalid_name(std::string_view what, std::string_view name) {
  return Error{"invalid " + std::string(what) + " \"" + std::string(name) + "\""};
}

} // namespace

std::optional<Error> Host::listen(std::string_view event, EventHandler handler) {
  if (!is_valid_host_name(event)) return invalid_name("event name", event);
  events_.add_listener(std::string(event), std::move(handler));
  return std::nullopt;
}

std::variant<Window, Error> Host::build_window(WindowRequest request) {
  if (!is_valid_host_name(request.label)) return invalid_name("window label", request.label);
  // Copied first, because the request is moved into the work and the label is still needed for the
  // returned window.
  std::string label = request.label;
  // The check and the build are one step on the UI thread: two callers
  // cannot both take a free label.
  auto built = on_ui_thread([this, request = std::move(request)]() mutable -> std::optional<Error> {
    if (do_has_window(request.label)) {
      return Error{"a window with the label \"" + request.label + "\" already exists"};
    }
    return do_build_window(std::move(request));
  });
  // Two layers of result: an empty outer optional means the UI thread stopped, while a filled
  // inner one carries the reason the window was not built.
  if (!built) return stopped();
  if (*built) return std::move(**built);
  return Window{std::move(label)};
}

std::optional<Window> Host::find_window(std::string_view label) {
  // The work owns a copy of the label, since a caller released by a stop may be gone while the
  // work still runs. A stopped host reads as no such window.
  auto found = on_ui_thread([this, label = std::string(label)] { return do_has_window(label); });
  if (found && *found) return Window{std::string(label)};
  return std::nullopt;
}

std::vector<std::string> Host::window_labels() {
  return on_ui_thread([this] { return do_window_labels(); }).value_or(std::vector<std::string>{});
}

void Host::focus(const Window& window) {
  on_ui_thread([this, label = window.label] {
    do_window_command(label, WindowCommand::focus);
    // The value means nothing in itself: on_ui_thread keeps the result in an optional, which
    // cannot hold void.
    return true;
  });
}

void Host::close(const Window& window) {
  on_ui_thread([this, label = window.label] {
    do_window_command(label, WindowCommand::close);
    return true;
  });
}

// Not waited for: the answer may take the user minutes, and page events keep
// coming meanwhile.
void Host::ask_to_open(OpenQuestion question, std::function<void()> open) {
  {
    // Held only for the test, because work on the UI thread takes the same mutex to store its
    // result.
    std::lock_guard lock(ui_mutex_);
    if (ui_stopped_) return;
  }
  if (is_ui_thread()) return do_ask_to_open(std::move(question), std::move(open));
  post_to_ui_thread([this, question = std::move(question), open = std::move(open)]() mutable {
    do_ask_to_open(std::move(question), std::move(open));
  });
}

std::optional<Error> Host::page_call(const PageCall& call) {
  // Tested before the name is looked up, so an unknown command that was not granted is reported as
  // not allowed; "unknown command" is left for a granted name that nothing here handles.
  if (check_permission(permissions_, call.command, call.window_label, call.window_label, call.page_url) !=
      Permission::allow) {
    return Error{"command " + call.command + " not allowed"};
  }
  if (call.command == EMIT || call.command == LISTEN) {
    if (!is_valid_host_name(call.event)) return invalid_name("event name", call.event);
    bool done = on_ui_thread([this, call] {
                  if (call.command == EMIT) {
                    do_emit_to_pages(call.event, call.payload);
                  } else {
                    do_listen_page(call.window_label, call.event);
                  }
                  return true;
                }).has_value();
    if (!done) return stopped();
    // Native listeners are queued only after the pages' step has reported back; if the UI thread
    // has stopped, they are not told of the event.
    if (call.command == EMIT) events_.emit(call.event, call.payload);
    return std::nullopt;
  }
  for (const auto& [name, command] : WINDOW_COMMANDS) {
    if (call.command != name) continue;
    bool done = on_ui_thread([this, label = call.window_label, command = command] {
                  do_window_command(label, command);
                  return true;
                }).has_value();
    return done ? std::nullopt : std::optional<Error>(stopped());
  }
  return Error{"unknown command " + call.command};
}

void Host::stop_ui_thread() {
  {
    std::lock_guard lock(ui_mutex_);
    // Set under the mutex so that a caller between testing the flag and going to sleep cannot miss
    // the wake-up.
    ui_stopped_ = true;
  }
  ui_changed_.notify_all();
}

} // namespace varnel::host
