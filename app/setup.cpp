/*
 * Connects the page's two events to the code that opens rooms and links, then opens the first
 * window. Each handler captures the host handle by value, because it runs after setup_shell has
 * returned.
 */
#include "app/setup.hpp"

#include "platform/os/error_report.hpp"
#include "shell/external_opener.hpp"
#include "shell/main_window.hpp"
#include "shell/page_event.hpp"
#include "shell/room_window.hpp"
#include "shell/shell_constants.hpp"

namespace varnel {

namespace {

void listen_or_exit(host::App app, std::string_view event, host::EventHandler handler) {
  // An error value means the listener was not registered; going on would leave the page's requests
  // without an answer.
  if (auto error = app->listen(event, std::move(handler))) {
    exit_fatal("failed to listen for page events", error->text);
  }
}

} // namespace

void setup_shell(host::App app) {
  listen_or_exit(app, EVENT_OPEN_WINDOW, [app](std::string_view payload) { open_room_window(app, payload); });
  listen_or_exit(app, EVENT_OPEN_EXTERNAL, [app](std::string_view payload) {
    open_external_payload(app, payload, desktop_default_handlers());
  });
  open_main_window(app, MAIN_URL);
}

} // namespace varnel
