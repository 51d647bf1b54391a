// The room-window opener with any run of page events and user closes, in the
// shell started on the test host: never more than MAX_ROOM_WINDOWS room
// windows, every window label obeys the host's rule and names the room of the
// address its window loads, and the registry holds each label once.
#include "platform/host/host_names.hpp"
#include "platform/host/testing/test_host.hpp"
#include "shell/page_event.hpp"
#include "shell/room_window.hpp"
#include "shell/shell_constants.hpp"
#include "shell/setup.hpp"
#include "shell/win_registry.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace {

using namespace varnel;

void check(bool holds) {
  if (!holds) std::abort();
}

void check_windows(host::testing::TestHost& host) {
  std::size_t rooms = 0;
  for (const std::string& label : host.window_labels()) {
    check(host::is_valid_host_name(label));
    if (label == MAIN_LABEL) continue;
    ++rooms;
    auto window = host.window(label);
    check(window.has_value());
    auto address = url::parse(window->url);
    check(address.has_value() && is_room_host(address->host.value_or("")));
    check(label == "room-" + room_id_from_path(*address));
  }
  check(rooms <= MAX_ROOM_WINDOWS);
  check(host.peak_window_count() <= MAX_ROOM_WINDOWS + 1);

  auto& registry = host::App(host).state<WinRegistry>();
  std::lock_guard lock(registry.mutex);
  check(registry.room_labels.size() <= MAX_ROOM_WINDOWS);
  check(std::set(registry.room_labels.begin(), registry.room_labels.end()).size() == registry.room_labels.size());
}

// The payload that a step of the input stands for.
std::string payload_of(std::string_view line) {
  // "@address": the address as the bridge sends it; anything else is the payload as is.
  if (line.starts_with('@'))
    return nlohmann::json{{"url", line.substr(1)}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return std::string(line);
}

} // namespace

// Input: one step a line. "~N" closes the Nth open window as the user would;
// any other line is emitted as a "tesk-open-window" payload by the main page.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The start-up's state and set-up hook on a fresh host; the rest of
  // start-up would only compile the permission set again for each input.
  host::testing::TestHost host;
  host::ManagedState state;
  state.manage(std::make_shared<WinRegistry>());
  check(!host.run(std::move(state), setup_shell).has_value());

  std::string_view text(reinterpret_cast<const char*>(data), size);
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    if (line.starts_with('~')) {
      std::size_t n = 0;
      std::from_chars(line.data() + 1, line.data() + line.size(), n);
      auto labels = host.window_labels();
      if (!labels.empty()) host.user_close(labels[n % labels.size()]);
    } else {
      host::PageCall call{.command = "event.emit",
                          .window_label = std::string(MAIN_LABEL),
                          .page_url = MAIN_URL,
                          .event = std::string(EVENT_OPEN_WINDOW),
                          .payload = payload_of(line)};
      check(!host.page_call(call).has_value());
      host.wait_idle();
    }
    check_windows(host);
  }
  return 0;
}
